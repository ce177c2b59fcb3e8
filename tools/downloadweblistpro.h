// The update window: fetches the eight channel lists, the tip file and the
// skin-sample archive from the update service, each into DownL_Temp.dat in
// the program folder first, and puts every complete download in place of
// the copy the program reads, keeping that copy as a numbered backup
// (C2Tv.dat.BAK1, .BAK2 ...). Afterwards the main window reloads the channel
// list on show and its tips.
//
// A replacement is one step: the old file first gets its backup name as a
// second link (a copy where the file system has no links), then the new file
// is renamed over it. So the program always finds either the old list or
// the new one, and a failure leaves the old file as it was.
//
// A run that could not bring every file says so at its end, and leaves
// 开始升级 for another try; only a run that brought all ten is a success.
//
// Stopping: 取消 and the close box both end the run after its current
// chunk; the window is gone at once and nothing more is written into it.
#pragma once

#include "platform/forms.h"

#include <QString>

class QLabel;

namespace platform {
class VbCommandButton;
class VbLabel;
class VbListBox;
class VbProgressBar;
class VbRichTextBox;
} // namespace platform

namespace tools {
class InetTransfer;
}

class CDownLoadWebListPro : public platform::VbForm {
    Q_OBJECT
public:
    CDownLoadWebListPro();
    ~CDownLoadWebListPro() override;

    platform::VbLabel* Label1 = nullptr;               // heading
    platform::VbLabel* Label2 = nullptr;               // explanation
    platform::VbListBox* List1 = nullptr;              // what the update brings
    platform::VbRichTextBox* RichTextBox1 = nullptr;   // scratch text; the skin-sample notice at the end
    platform::VbLabel* Label3 = nullptr;
    platform::VbProgressBar* ProgressBar1 = nullptr;   // bytes of the current download
    platform::VbLabel* Label4 = nullptr;
    platform::VbLabel* Label5 = nullptr;               // step messages
    platform::VbLabel* Label7 = nullptr;
    platform::VbLabel* Label6 = nullptr;               // transfer states; "升级成功！"
    platform::VbCommandButton* Command1 = nullptr;     // start; "完成" after a complete run
    platform::VbCommandButton* Command2 = nullptr;     // stop and close
    QLabel* Picture1 = nullptr;                        // decoration
    tools::InetTransfer* Inet1 = nullptr;

    // True from the start of a run until its end; a false value stops it.
    bool UpdateRunning = false;

    // The update service's folder of update files, ending in "/".
    static QString UpdateFolderAddress();

    // Puts the file `source` in place of `target` (both full paths; an
    // existing target is found without regard to letter case), keeping the
    // old target as a numbered backup. False, with the old target untouched
    // and no backup left, when either step fails.
    bool 改名(const QString& source, const QString& target);
    // Downloads url into fileName in the program folder. True when a usable
    // file was written (complete, and not the service's page-not-found page).
    bool DownLoadFile(const QString& url, const QString& fileName);

    void Command1_Click();
    void Command2_Click();
    void Inet1_StateChanged(int State);

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;

private:
    void buildControls();
    // One run; false when it was stopped (by 取消, the close box or an unload).
    bool runSteps();
    bool stillRunning() const;
    // Downloads of the current run that brought no new file.
    int failedSteps_ = 0;
};

// The update window, created and loaded on first use.
CDownLoadWebListPro& DownLoadWebListPro();
