// The main window's web commands: the version check against the update
// service, the suggestion mail, the maker's home page, the download and
// lyrics commands for the chosen play-list entry, and the commands that open
// the web tools (update window, link extractor, browser-link harvester,
// web-address dialog).
//
// The version check has a transfer of its own, so it never touches a running
// channel-list update; a second check while one waits does nothing.
#include "core/errorbox.h"
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/makerinfo.h"
#include "core/playerchoice.h"
#include "mainwindow/real.h"
#include "mainwindow/webcommands.h"
#include "platform/effects.h"
#include "platform/events.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "platform/vbstr.h"
#include "tools/downloadweblistpro.h"
#include "tools/entrydialogs.h"
#include "tools/formdown.h"
#include "tools/getalllink.h"
#include "tools/inet.h"
#include "tools/msgboxform.h"
#include "tools/services.h"
#include "tools/song.h"
#include "tools/testfilenumber.h"

#include <QDate>
#include <optional>

using namespace platform;

namespace {

const QString kUpToDate = QStringLiteral("目前您的软件已经是最新版本！");
// A version text must be shorter than this.
constexpr qsizetype MaxVersionTextLength = 15;
// Longest body read as a version file; anything longer is no version file.
constexpr qsizetype MaxVersionFileBytes = 1024;

void showModalMessage(const QString& text)
{
    CMsgBoxForm& box = MsgBoxForm();
    box.Label1->setCaption(text);
    box.Show(true);
}

// The whole body of the version file, or nothing when the answer was not a
// success, broke off, stalled or was too long for a version file.
std::optional<QString> fetchVersionFile(tools::InetTransfer& inet, const std::function<bool()>& keepGoing)
{
    inet.Cancel();
    inet.Execute(webcmd::VersionFileAddress());
    if (!inet.WaitForResponse(inet.RequestWaitMs, keepGoing) || !inet.HttpOk()) {
        inet.Cancel();
        return std::nullopt;
    }
    QByteArray body;
    while (body.size() <= MaxVersionFileBytes && keepGoing()) {
        const QByteArray chunk = inet.GetChunk(MaxVersionFileBytes + 1 - body.size());
        if (chunk.isEmpty()) break;
        body += chunk;
    }
    const bool whole = body.size() <= MaxVersionFileBytes && inet.BodyComplete();
    inet.Cancel();
    if (!whole) return std::nullopt;
    return DecodeAnsi(body);
}

} // namespace

void CReal::connectWebCommands()
{
    InetVersion = new tools::InetTransfer(QStringLiteral("InetVersion"), this);
    dlgWinamp = new VbCommonDialog(QStringLiteral("dlgWinamp"), this);
    connect(Menu1_AddRealFileWebAdd, &VbMenu::Click, this, &CReal::Menu1_AddRealFileWebAdd_Click);
    connect(menu_下载网络多媒体文件清单, &VbMenu::Click, this, &CReal::menu_下载网络多媒体文件清单_Click);
    connect(menu提取多媒体网址, &VbMenu::Click, this, &CReal::menu提取多媒体网址_Click);
    connect(Menu_监视网页自动提取多媒体链接, &VbMenu::Click, this, &CReal::Menu_监视网页自动提取多媒体链接_Click);
    connect(menu查看最新版本, &VbMenu::Click, this, &CReal::menu查看最新版本_Click);
    connect(Menu给作者提建议, &VbMenu::Click, this, &CReal::Menu给作者提建议_Click);
    connect(Menu_WebPage, &VbMenu::Click, this, &CReal::Menu_WebPage_Click);
    connect(menu下载, &VbMenu::Click, this, &CReal::menu下载_Click);
    connect(menu歌词, &VbMenu::Click, this, &CReal::menu歌词_Click);
}

// ---------------------------------------------------------------- windows

void CReal::Menu1_AddRealFileWebAdd_Click() { AddRealWebAddr().Show(); }

void CReal::menu_下载网络多媒体文件清单_Click()
{
    setTop(-Height());
    DownLoadWebListPro().Show();
}

void CReal::menu提取多媒体网址_Click()
{
    setTop(-Height());
    TestFileNumber().Show();
}

void CReal::Menu_监视网页自动提取多媒体链接_Click() { GetAllLink().Show(); }

// ---------------------------------------------------------------- the maker

void CReal::menu查看最新版本_Click()
{
    // The hold outlives the guard: the guard's flag lives in this window.
    Hold hold(*this);
    ReentryGuard guard(versionCheckBusy_);
    if (!guard) return;
    auto alive = [this] { return !isUnloaded(); };

    const std::optional<QString> body = fetchVersionFile(*InetVersion, alive);
    if (!alive()) return;
    const QString text = body ? body->trimmed() : QString();
    const std::optional<webcmd::Version> newest =
        text.size() < MaxVersionTextLength ? webcmd::ParseVersionText(text) : std::nullopt;
    if (!newest) {
        core::ShowError(tools::NetworkTroubleText, core::ErrorBox::InMessageWindow());
        return;
    }
    if (webcmd::CompareVersions(*newest, webcmd::OwnVersion()) <= 0) {
        showModalMessage(kUpToDate);
        return;
    }
    // The question and the browser come in front of a topmost main window.
    setTopmost(false);
    const int answer = MsgBox(QStringLiteral("您的软件版本已旧！最新版本是:V") + text + QStringLiteral("，要下载吗？"),
                              vbYesNo + vbInformation, ProgramTitle());
    if (answer == vbYes) ShellOpen(webcmd::SetupAddress());
}

void CReal::Menu给作者提建议_Click()
{
    ShellOpen(webcmd::SuggestionMailAddress(webcmd::OwnVersion(), QDate::currentDate()));
}

void CReal::Menu_WebPage_Click() { ShellOpen(core::MakerSite + u'/'); }

// ---------------------------------------------------------------- the chosen entry

void CReal::menu下载_Click()
{
    const QString address = List1->List(List1->ListIndex());
    if (!core::IsWebAddress(address)) {
        ShowStatus(QStringLiteral("协议不支持，无法下载！或者是本地文件，无需下载。"));
        return;
    }
    const QString name = core::DisplayTitle(address);
    const QString ext = core::ExtensionOf(name);
    if (ext.isEmpty()) {
        ShowStatus(QStringLiteral("文件类型不正确。"));
        return;
    }
    dlgWinamp->Filter = QStringLiteral("*.") + ext + QStringLiteral("|*.") + ext;
    dlgWinamp->DefaultExt = ext;
    dlgWinamp->FileName = name;
    dlgWinamp->ShowSave();
    const QString target = dlgWinamp->FileName;
    if (target.isEmpty()) return;
    CFormDown& down = FormDown();
    down.Label7->setCaption(address);
    down.Label2->setCaption(target);
    setTop(-Height());
    down.Show();
}

void CReal::menu歌词_Click()
{
    QString name = List3->List(List1->ListIndex());
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name = name.left(dot);
    CSong& song = Song();
    song.Text1->setText(name);
    song.Command1_Click();
    // The search may have closed the lyrics window meanwhile.
    if (CSong* s = FormIfLoaded<CSong>()) s->Show();
}
