/*
 * Implements the link extractor window and the play routine's harvest. Command1_Click runs one of
 * four runners, chosen by the option set. Each runner opens a file or fetches a page into
 * RichTextBox1 and scans its text for media links into List1. The lyrics runner instead saves the
 * extracted lyrics to LyricsPageFile and hands them to the lyrics window. Fetches go through
 * LvDownloadFile, which writes downloadTempFile_ and sets pageFetched_. The readers then call
 * RemoveDownloadedPage, which deletes the file only while pageFetched_ is set. HarvestMediaLinks
 * drives the same instance through the same fetch and scan steps.
 */
#include "tools/testfilenumber.h"
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/mainwindowplace.h"
#include "core/playbackstate.h"
#include "core/playerchoice.h"
#include "core/playlist.h"
#include "core/playroad.h"
#include "platform/events.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "platform/vbrichtextbox.h"
#include "platform/vbstr.h"
#include "tools/inet.h"
#include "tools/services.h"
#include "tools/song.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <utility>

using namespace platform;
using namespace vb;

CTestFileNumber& TestFileNumber() { return LoadForm<CTestFileNumber>(); }

QString LyricsPageFile() { return ProgramFile(QStringLiteral("歌词.htm")); }
QString SingerListFile() { return ProgramFile(QStringLiteral("singer.dat")); }

namespace {
// Largest page the link extractor fetches or opens.
constexpr qint64 MaxPageBytes = 200000;
} // namespace

CTestFileNumber::CTestFileNumber()
{
    setObjectName(QStringLiteral("TestFileNumber"));
    setCaption(QStringLiteral("搜索多媒体网址和歌词"));
    buildControls();
}

CTestFileNumber::~CTestFileNumber() = default;

void CTestFileNumber::buildControls()
{
    Option1 = new VbOptionButton(QStringLiteral("Option1"), QStringLiteral("单个本地文件"), this);
    Option2 = new VbOptionButton(QStringLiteral("Option2"), QStringLiteral("网址"), this);
    Option3 = new VbOptionButton(QStringLiteral("Option3"), QStringLiteral("歌词"), this);
    Option4 = new VbOptionButton(QStringLiteral("Option4"), QStringLiteral("歌手名字或歌名"), this);
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Label2->setCaption(QStringLiteral("挑选歌手名字或歌名："));
    Combo1 = new VbComboBox(QStringLiteral("Combo1"), true, this);
    Text1 = new VbTextBox(QStringLiteral("Text1"), this);
    Text1->setText(QStringLiteral("http://"));
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("开始"), this);
    List1 = new VbListBox(QStringLiteral("List1"), this);
    // Extended selection lets Command3 add several chosen links at once.
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("全部加入播放列表"), this);
    Command3 = new VbCommandButton(QStringLiteral("Command3"), QStringLiteral("选择加入播放列表"), this);
    Command4 = new VbCommandButton(QStringLiteral("Command4"), QStringLiteral("关闭"), this);
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("状态："));
    Label1->setWordWrap(true);  // progress names the address; a failure gives its reason
    RichTextBox1 = new VbRichTextBox(QStringLiteral("RichTextBox1"), this);
    RichTextBox1->setMaximumHeight(90);
    CommonDialog1 = new VbCommonDialog(QStringLiteral("CommonDialog1"), this);
    Inet1 = new tools::InetTransfer(QStringLiteral("Inet1"), this);
    // With this option set at start, Command1_Click runs runMp3Search until another option is
    // picked.
    Option4->setValue(true);

    auto* options = new QHBoxLayout;
    options->addWidget(Option1);
    options->addWidget(Option2);
    options->addWidget(Option3);
    options->addWidget(Option4);
    options->addStretch(1);
    auto* grid = new QGridLayout(this);
    grid->addLayout(options, 0, 0, 1, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Combo1, 1, 1, 1, 2);
    grid->addWidget(Text1, 2, 0, 1, 2);
    grid->addWidget(Command1, 2, 2);
    grid->addWidget(List1, 3, 0, 1, 3);
    grid->addWidget(Command2, 4, 0);
    grid->addWidget(Command3, 4, 1);
    grid->addWidget(Command4, 4, 2);
    grid->addWidget(Label1, 5, 0, 1, 3);
    grid->addWidget(RichTextBox1, 6, 0, 1, 3);
    // Only the link list's row grows when the window is resized.
    grid->setRowStretch(3, 1);
    resize(560, 470);

    connect(Command1, &VbCommandButton::Click, this, &CTestFileNumber::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &CTestFileNumber::Command2_Click);
    connect(Command3, &VbCommandButton::Click, this, &CTestFileNumber::Command3_Click);
    connect(Command4, &VbCommandButton::Click, this, &CTestFileNumber::Command4_Click);
    connect(Combo1, &VbComboBox::Click, this, &CTestFileNumber::Combo1_Click);
    connect(Combo1, &VbComboBox::Change, this, &CTestFileNumber::Combo1_Change);

    Label2->setBuddy(Combo1);
    Text1->setAccessibleName(QStringLiteral("网址、歌手名字或歌名"));
    List1->setAccessibleName(QStringLiteral("多媒体网址"));
    // Enter in the box runs the chosen source, as 开始 does.
    Command1->setDefault(true);
    // The isEnabled check keeps Enter from starting a run while Command1 is disabled during one.
    connect(Text1, &QLineEdit::returnPressed, this, [this] {
        if (Command1->isEnabled()) Command1->PerformClick();
    });
}

void CTestFileNumber::Form_Load()
{
    // A fresh temp name is taken on each load; LvDownloadFile may still replace it with another.
    downloadTempFile_ = tools::NewDownloadTempFile(ProgramFolder());
    // Long addresses scroll sideways.
    List1->setHorizontalExtent(1000);
    setWindowIcon(core::Place().icon());
    setTopmost(true);
    Label1->setCaption(QStringLiteral("状态："));
    QStringList lines;
    // A missing or unreadable singer.dat leaves Combo1 empty. Blank lines are skipped, and the
    // first name is selected when any remain.
    if (QFileInfo::exists(SingerListFile()) && ReadAnsiLines(SingerListFile(), &lines)) {
        for (const QString& line : lines)
            if (!Trim(line).isEmpty()) Combo1->AddItem(line);
        if (Combo1->ListCount() > 0) Combo1->setListIndex(0);
    }
}

// cancel is never set, so unloading always goes on. During a fetch only Cancel is called.
// LvDownloadFile then finds the window unloaded and removes the page itself.
void CTestFileNumber::Form_Unload(int& cancel)
{
    (void)cancel;
    // A fetch still waiting stops; it removes its file when it has let go of it.
    if (downloading_) Inet1->Cancel();
    else RemoveDownloadedPage();
}

// Click and Change both copy the combo text, so picking or typing a name fills the search box.
void CTestFileNumber::Combo1_Click() { Text1->setText(Combo1->Text()); }
void CTestFileNumber::Combo1_Change() { Text1->setText(Combo1->Text()); }

QString CTestFileNumber::Mp3SearchAddress(const QString& words)
{
    // The words are trimmed, then percent-encoded from UTF-8, so " a b " becomes word=a%20b.
    return tools::WebSearchServiceBase() + QStringLiteral("/m?lm=-1&ct=134217728&tn=baidump3&pn=&word=")
         + QString::fromLatin1(QUrl::toPercentEncoding(Trim(words)));
}

QString CTestFileNumber::LyricsSearchAddress(const QString& words)
{
    // Here the words are not trimmed, so surrounding spaces are sent as %20.
    return tools::WebSearchServiceBase() + QStringLiteral("/m?rn=10&tn=baidump3lyric&ct=150994944&word=")
         + QString::fromLatin1(QUrl::toPercentEncoding(words)) + QStringLiteral("&lm=-1");
}

void CTestFileNumber::RemoveDownloadedPage()
{
    // std::exchange clears pageFetched_ and returns its old value. So a second call, or a call
    // when no page was fetched, deletes nothing.
    if (!std::exchange(pageFetched_, false)) return;
    tools::RemoveFileIfExists(downloadTempFile_);
}

bool CTestFileNumber::LvDownloadFile(const QString& url)
{
    // A fetch already running makes this nested call return false at once, leaving the page and
    // lastFailure_ as they are.
    ReentryGuard guard(downloading_);
    if (!guard) return false;
    Hold hold(*this);
    using tools::Fetched;
    lastFailure_.clear();
    // A file at the page's name that this window did not fetch is someone else's.
    const QFileInfo taken(downloadTempFile_);
    // isSymLink is checked apart from exists, because exists follows the link and is false for a
    // dangling one.
    if (downloadTempFile_.isEmpty() || (!pageFetched_ && (taken.exists() || taken.isSymLink())))
        downloadTempFile_ = tools::NewDownloadTempFile(ProgramFolder());
    const QString target = downloadTempFile_;
    // Given to DownloadToFile as keepGoing, and tested again after it returns.
    auto alive = [this] { return !isUnloaded(); };

    // The answer's wait is the limit for the whole fetch: a server that
    // trickles its page, or never sends it, does not hold the caller longer.
    bool outOfTime = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // The lambda captures outOfTime by reference. deadline is stopped right after DownloadToFile
    // returns and is destroyed with this call, so it fires only during the fetch.
    connect(&deadline, &QTimer::timeout, this, [&] {
        outOfTime = true;
        Inet1->Cancel();
    });
    deadline.start(Inet1->RequestWaitMs);

    tools::DownloadSteps steps;
    steps.limit = MaxPageBytes;
    steps.keepGoing = alive;
    auto showProgress = [&](const QString& size) {
        if (alive()) Label1->setCaption(QStringLiteral("正在下载：") + size + QStringLiteral(" KB :") + url);
    };
    steps.answered = [&](qint64 length) {
        // A negative length shows nothing here; progress reports fill the caption later.
        if (length >= 0) showProgress(tools::FormatKB(length));
    };
    steps.progress = [&](qint64 n, qint64 length) {
        showProgress(tools::FormatKB(n) + QStringLiteral(" KB/") + tools::FormatKB(length));
    };
    const Fetched got = tools::DownloadToFile(*Inet1, url, target, steps);
    deadline.stop();
    // Set even when the window was closed meanwhile, so the RemoveDownloadedPage below deletes
    // that page too.
    if (got == Fetched::Complete) pageFetched_ = true;
    if (got == Fetched::Complete && alive()) {
        Label1->setCaption(QStringLiteral("下载成功！"));
        return true;
    }
    // A failed fetch leaves no page behind (an earlier one included); one
    // that was closed meanwhile lets go of it as the unload would have.
    RemoveDownloadedPage();
    if (!alive()) return false;
    switch (got) {
    // The transfer's own reason (no connection, a certificate refused, a proxy's answer) follows.
    case Fetched::NoAnswer: lastFailure_ = QStringLiteral("下载出错！") + Inet1->ErrorDescription(); break;
    case Fetched::NotFound: lastFailure_ = QStringLiteral("文件可能不存在！"); break;
    case Fetched::TooLarge: lastFailure_ = QStringLiteral("文件太大！"); break;
    // Any other result reads as interrupted only when the deadline fired. A window closed during
    // the fetch has already returned above.
    default: lastFailure_ = outOfTime ? QStringLiteral("下载中断！") : QStringLiteral("下载出错！"); break;
    }
    Label1->setCaption(lastFailure_);
    return false;
}

QString CTestFileNumber::提取百度歌词(const QString& page)
{
    // The quoted attribute form is first rewritten to M, so one search finds both forms. InStr
    // gives 0 when nothing is found. For example, with m = 15 and markers at 10 and 40: q = 40 >
    // 25, so the block is Mid(s, 10, 30), and s restarts at the second marker, now at 1.
    static const QString M = QStringLiteral("bgColor=#f5f5f5");
    const qsizetype m = M.size();
    QString s = page;
    s.replace(QStringLiteral("bgColor=\"#f5f5f5\""), M, Qt::CaseInsensitive);
    QString blocks;
    while (true) {
        const qsizetype p = InStr(s, M, Qt::CaseInsensitive);
        if (p == 0) break;
        const qsizetype q = InStr(p + m, s, M, Qt::CaseInsensitive);
        // A missing next marker gives q = 0, so the current marker is treated as the last one.
        if (q > p + m) {
            blocks += Mid(s, p, q - p);
            s = Mid(s, q);
            continue;
        }
        // The last block runs to the end of its table.
        const qsizetype e = InStr(p + m, s, QStringLiteral("</table>"), Qt::CaseInsensitive);
        // e + 8 - p takes the block through the end of the 8-character "</table>". With no closing
        // tag the last block is dropped. Clearing s ends the loop.
        if (e > p + m) blocks += Mid(s, p, e + 8 - p);
        s.clear();
    }
    if (blocks.isEmpty()) return {};
    // The tag is left open: every block starts with the marker, so the first block's bgColor
    // becomes this table's attribute.
    return QStringLiteral("<table width=580 border=1 cellspacing=0 cellpadding=20 bordercolor=#f5f5f5 ") + blocks;
}

void CTestFileNumber::Command1_Click()
{
    // A second call made while a run is still under way returns at once.
    if (command1Running_) return;
    ReentryGuard guard(command1Running_);
    Hold hold(*this);
    Command1->setEnabled(false);
    // Cleared so a status from an earlier run is not what the lyrics window reads as the reason
    // when this run sets none.
    Label1->setCaption(QString());
    // The options are tested in this order and the first one set runs; with none set, nothing
    // runs.
    if (Option2->Value()) runWebPage();
    else if (Option1->Value()) runLocalFile();
    else if (Option3->Value()) runLyricsSearch();
    else if (Option4->Value()) runMp3Search();
    Command1->setEnabled(true);
}

void CTestFileNumber::runWebPage()
{
    const QString address = Text1->text();
    // An address that IsWebAddress rejects does nothing and leaves the status empty.
    if (!core::IsWebAddress(address)) return;
    core::PageBaseUrl = address;
    if (!LvDownloadFile(address) || isUnloaded()) return;
    const bool loaded = RichTextBox1->LoadFile(downloadTempFile_, rtfText);
    // The page file goes right after loading, whether or not the load succeeded.
    RemoveDownloadedPage();
    if (!loaded) return;
    const QString text = RichTextBox1->Text();
    core::ScanTextForMediaLinks(text, *List1);
    core::ScanImgLinks(text, *List1);
}

void CTestFileNumber::runLocalFile()
{
    CommonDialog1->Filter = QStringLiteral(
        "所有符合要求文件|*.smil;*.shtml;*.html;*.asp;*.htm;*.txt;*.asx;*.asf;*.ram;*.rm;*.ra;*.wmv;*.mp3;*.m3u;*.mpeg");
    CommonDialog1->ShowOpen();
    if (isUnloaded()) return;
    const QString name = CommonDialog1->FileName;
    if (name.isEmpty()) return;
    Text1->setText(name);
    const QFileInfo fi(name);
    if (!fi.exists() || fi.isDir()) return;
    // A file of exactly 200000 bytes counts as too large.
    if (fi.size() < MaxPageBytes) {
        if (!RichTextBox1->LoadFile(name, rtfText)) return;
        core::ScanTextForMediaLinks(RichTextBox1->Text(), *List1);
        Label1->setCaption(QStringLiteral("提取完毕！"));
    } else {
        Label1->setCaption(QStringLiteral("文件太大！"));
    }
}

bool CTestFileNumber::searchFetched(const QString& url)
{
    if (LvDownloadFile(url)) return !isUnloaded();
    if (isUnloaded()) return false;
    // No answer from the search service at all: say that, with the host and the reason.
    const int e = Inet1->ErrorNumber();
    // Only connection failures and timeouts replace the status; other failures keep the text
    // LvDownloadFile already set.
    if (e == tools::icErrCannotConnect || e == tools::icErrTimeout)
        Label1->setCaption(tools::NetworkTroubleText + QStringLiteral("（") + QUrl(url).host() + QStringLiteral("：")
                           + Inet1->ErrorDescription() + QStringLiteral("）"));
    return false;
}

void CTestFileNumber::runLyricsSearch()
{
    const QString words = Text1->text();
    // Empty words are still searched here, unlike in runMp3Search.
    if (!searchFetched(LyricsSearchAddress(words))) return;
    const bool loaded = RichTextBox1->LoadFile(downloadTempFile_, rtfText);
    RemoveDownloadedPage();
    if (!loaded) return;
    lastLyrics_ = 提取百度歌词(RichTextBox1->Text());
    if (lastLyrics_.isEmpty()) {
        Label1->setCaption(QStringLiteral("没有这方面歌词！"));
        return;
    }
    // The lyrics replace the result page in RichTextBox1, so SaveFile writes only them to
    // LyricsPageFile.
    RichTextBox1->setText(lastLyrics_);
    QString error;
    if (!RichTextBox1->SaveFile(LyricsPageFile(), rtfText, &error)) {
        Label1->setCaption(QStringLiteral("歌词无法保存：") + error);
        return;
    }
    // Navigate sets the lyrics window's navigated_, which tells CSong::Command1_Click that lyrics
    // arrived.
    CSong& song = Song();
    song.Text1->setText(words);
    song.Navigate(LyricsPageFile());
    Hide();
    song.Show();
}

void CTestFileNumber::runMp3Search()
{
    const QString words = Text1->text();
    if (Trim(words).isEmpty()) return;
    if (!searchFetched(Mp3SearchAddress(words))) return;
    const bool loaded = RichTextBox1->LoadFile(downloadTempFile_, rtfText);
    RemoveDownloadedPage();
    if (!loaded) return;
    core::ScanTextForMediaLinks(RichTextBox1->Text(), *List1);
}

void CTestFileNumber::addToPlayList(bool selectedOnly, const QString& doneText)
{
    // With an empty list the status stays as it is and the play list is not rebuilt.
    if (List1->ListCount() == 0) return;
    Label1->setCaption(QString());
    // When the view has no entries list, nothing is added, but the done text still shows and the
    // array is rebuilt.
    if (VbListBox* playList = core::PlayListView().entries()) {
        for (int i = 0; i < List1->ListCount(); ++i) {
            if (selectedOnly && !List1->Selected(i)) continue;
            const QString link = List1->List(i);
            // FindStringExact keeps a link already in the play list, or added earlier in this
            // loop, from going in twice.
            if (playList->FindStringExact(link) == -1) playList->AddItem(link, 0);
        }
    }
    Label1->setCaption(doneText);
    core::RebuildPlayListArray();
}

void CTestFileNumber::Command2_Click() { addToPlayList(false, QStringLiteral("已经全部加入播放列表！")); }

void CTestFileNumber::Command3_Click() { addToPlayList(true, QStringLiteral("已经将选中部分加入播放列表！")); }

void CTestFileNumber::Command4_Click()
{
    Unload();
    core::Place().slideIn();
}

// ---------------------------------------------------------------- the play routine's harvest

bool HarvestMediaLinks(const QString& path, bool* loadFailed, QString* fetchFailure)
{
    // Outputs are reset first, so a caller never sees values from an earlier call.
    if (loadFailed) *loadFailed = false;
    if (fetchFailure) fetchFailure->clear();
    // The QPointer turns null if the form object is destroyed while the fetch runs; the later !t
    // checks rely on that.
    QPointer<CTestFileNumber> t = &TestFileNumber();
    t->List1->Clear();
    const core::PlaybackState& s = core::PS();

    if (s.CurrentIsRemote) {
        // Remote items on any other protocol are not fetched.
        if (!core::IsWebProtocol(s.CurrentProtocol)) return t->List1->ListCount() > 0;
        if (!t->LvDownloadFile(path)) {
            if (!t || t->isUnloaded()) return false;
            // A failure with the window still open hands back the reason LvDownloadFile recorded;
            // loadFailed stays false.
            if (fetchFailure) *fetchFailure = t->LastDownloadFailure();
            return t->List1->ListCount() > 0;
        }
        if (!t || t->isUnloaded()) return false;
        // The page is read once: its file goes as soon as its text is in.
        const QString page = t->DownloadTempFile();
        const bool loaded = t->RichTextBox1->LoadFile(page, platform::rtfText);
        // The file is removed even when loading failed; that case is reported through loadFailed,
        // unlike a fetch failure.
        if (t) t->RemoveDownloadedPage();
        if (!loaded) {
            if (loadFailed) *loadFailed = true;
            return false;
        }
    } else {
        // Only pages and list files are read; any other item plays as it is.
        if (!core::HarvestPageTypes.contains(s.CurrentExtension, Qt::CaseInsensitive)) return t->List1->ListCount() > 0;
        const QFileInfo fi(core::LocalPathOf(path));
        if (!fi.exists() || fi.isDir()) {
            if (loadFailed) *loadFailed = true;
            return false;
        }
        // A file above HarvestMaxFileBytes is not read and counts as having no links, not as a
        // load failure.
        if (fi.size() > core::HarvestMaxFileBytes) return t->List1->ListCount() > 0;
        if (!t->RichTextBox1->LoadFile(fi.filePath(), platform::rtfText)) {
            if (loadFailed) *loadFailed = true;
            return false;
        }
    }

    // Both branches arrive with the page text in RichTextBox1. Only media links are scanned here,
    // while runWebPage also scans image links.
    core::ScanTextForMediaLinks(t->RichTextBox1->Text(), *t->List1);
    return t->List1->ListCount() > 0;
}
