// The media downloader: fetches one web address of the play list into the
// file the user chose, with progress as text and bar, the transfer states
// and a speed figure. One button starts and stops; the window will not
// close while a download runs.
#pragma once

#include "platform/forms.h"

#include <QString>

namespace platform {
class VbCommandButton;
class VbLabel;
class VbProgressBar;
} // namespace platform

namespace tools {
class InetTransfer;
}

class CFormDown : public platform::VbForm {
    Q_OBJECT
public:
    CFormDown();
    ~CFormDown() override;

    platform::VbLabel* Label6 = nullptr;
    platform::VbLabel* Label7 = nullptr;   // the address; set by the caller
    platform::VbLabel* Label1 = nullptr;
    platform::VbLabel* Label2 = nullptr;   // the target path; set by the caller
    platform::VbLabel* Label3 = nullptr;
    platform::VbProgressBar* ProgressBar1 = nullptr;  // progress in KB
    platform::VbLabel* Label4 = nullptr;
    platform::VbLabel* Label5 = nullptr;   // progress texts and transfer states
    platform::VbLabel* Label8 = nullptr;
    platform::VbLabel* Label9 = nullptr;   // KB received in the last second or so
    platform::VbLabel* Label10 = nullptr;
    platform::VbCommandButton* Command1 = nullptr;  // start / stop
    platform::VbCommandButton* Command2 = nullptr;  // close
    tools::InetTransfer* Inet1 = nullptr;

    // True while a download runs.
    bool Downloading = false;
    // The file length at the last speed display.
    qint64 LastSize = 0;

    // Fetches url into file, which an unfinished download leaves as it was;
    // progress and results in status, the bar and the speed label. True
    // when the whole body was written.
    bool 下载多媒体(tools::InetTransfer& transfer, const QString& url, const QString& file, platform::VbLabel& status);

    void Command1_Click();
    void Command2_Click();
    void Inet1_StateChanged(int State);

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;

private:
    void startDownload();
};

// The media downloader, created and loaded on first use.
CFormDown& FormDown();
