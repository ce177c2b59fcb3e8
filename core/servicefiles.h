// The files the update service replaces and the main window reads: the
// eight channel lists and the tip file. After an update the main window
// reads them again.
#pragma once

#include <QString>

namespace core {

class ServiceFiles {
public:
    virtual ~ServiceFiles() = default;
    // The programmes of the channel kind chosen in the main window, read again.
    virtual void reloadChannels() = 0;
    // Adds the tips of the file at path, and the program's own tips after
    // them. False when the file was not found or could not be read.
    virtual bool reloadTips(const QString& path) = 0;
};

// The main window's reader; one that reads nothing (and answers true) until it is handed in.
ServiceFiles& ServiceFileReader();
void SetServiceFiles(ServiceFiles* files);

} // namespace core
