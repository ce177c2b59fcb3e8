/*
 * Keeps the service-file reader SetServiceFiles hands in; until then NoReader answers, reloading
 * no channels and reporting the tips as read.
 */
#include "core/servicefiles.h"
#include "core/handedin.h"

namespace core {

namespace {

class NoReader final : public ServiceFiles {
public:
    void reloadChannels() override {}
    bool reloadTips(const QString&) override { return true; }
};

HandedIn<ServiceFiles, NoReader> g_files;

} // namespace

ServiceFiles& ServiceFileReader() { return g_files.get(); }

void SetServiceFiles(ServiceFiles* files) { g_files.set(files); }

} // namespace core
