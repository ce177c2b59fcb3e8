// The program's start-up: the main window's load runs the whole sequence --
// the single running copy, skins, tips, settings, favourites and the resume
// record, the lists, the command line and the window hook. Every step runs
// even when one fails; the last failure is shown once at the end. What the
// first window does not need to show -- the file associations and the tray
// icon -- follows once the event loop runs, right after the window shows.
#include "core/errorbox.h"
#include "core/fileroutines.h"
#include "core/language.h"
#include "core/playbackstate.h"
#include "core/playroad.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "mainwindow/resumerecord.h"
#include "mainwindow/trayhook.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/effects.h"
#include "platform/exitrequest.h"
#include "platform/ownfolder.h"
#include "platform/progfolder.h"
#include "platform/savefailure.h"
#include "platform/saveleftovers.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/tick.h"
#include "platform/uilanguage.h"
#include "platform/vb.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbstr.h"
#include "platform/version.h"
#include "platform/wholefile.h"
#include "softbtn/classstore.h"
#include "tools/form_option.h"
#include "tools/skinpic.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>
#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

// Loads a picture file. 0, or the error number: 75 when the file cannot be
// read, 481 when it holds no picture.
int loadPicture(const QString& path, QPixmap* picture)
{
    QByteArray bytes;
    switch (ReadWholeFile(core::LocalPathOf(path), &bytes)) {
    case WholeFile::Read: break;
    case WholeFile::TooLarge: return 0;  // passed over; the status line says which file
    default: return vb::errPathFileAccess;
    }
    QPixmap p;
    if (!p.loadFromData(bytes)) return vb::errInvalidPicture;
    *picture = p;
    return 0;
}

QRect screenOf(const QWidget& w)
{
    const QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}

// Quotes that enclose a name go: one at the start of the text or after a
// blank, with its partner at the end or before a blank. A quote inside a
// name ("a\"b.mp3") stays.
QString withoutEnclosingQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'"' && (i == 0 || text[i - 1] == u' ')) {
            qsizetype j = i + 1;
            while (j < n && !(text[j] == u'"' && (j + 1 == n || text[j + 1] == u' '))) ++j;
            if (j < n) {
                out += QStringView(text).mid(i + 1, j - i - 1);
                i = j;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

QString CReal::CommandLineEntry(const QString& commandLine)
{
    QString t = withoutEnclosingQuotes(commandLine);
    if (vb::Trim(t).isEmpty()) return QString();
    if (t.contains(u'\n') || t.contains(u'\r')) return t;  // no entry: the start-up refuses it
    if (t.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl u(t);
        if (!u.isValid() || !u.isLocalFile() || u.toLocalFile().isEmpty()) return t;
        t = u.toLocalFile();
    } else if (core::ContainsText(t, QStringLiteral("://"))) {
        return t;
    }
    const bool drivePath = t.size() >= 3 && t[0].isLetter() && t[1] == u':' && (t[2] == u'\\' || t[2] == u'/');
    if (drivePath || QDir::isAbsolutePath(t)) return t;
    return QDir::cleanPath(QDir::current().absoluteFilePath(t));
}

// ---------------------------------------------------------------- controls

void CReal::buildVersionLabel()
{
    Label13 = new VbLabel(QStringLiteral("Label13"), this);
    Label13->setAutoSize(true);
    Label13->setForeColor(0xFFFFFF);  // on the title bar
}

void CReal::setPicture(const QPixmap& p)
{
    picture_ = p;
    update();
}

void CReal::paintEvent(QPaintEvent* e)
{
    VbForm::paintEvent(e);
    QPainter g(this);
    paintDesignBackground(g);
    if (!picture_.isNull()) g.drawPixmap(0, 0, picture_);
}

int CReal::ButtomPic(const QString& path)
{
    QPixmap face;
    if (const int err = loadPicture(path, &face)) return err;
    for (VbCommandButton* b : {Command1, Command2, Command3, Command4, Command5, Command7, Command8, Command9,
                               Command10, Command11})
        if (b) b->setPicture(face);
    return 0;
}

// ---------------------------------------------------------------- start-up

void CReal::Form_Load()
{
    if (StartUpOnLoad) StartUp();
}

void CReal::StartUp()
{
    if (!beginStartUp()) return;
    Hold hold(*this);
    becomeTheRunningCopy();
    clearWhatKilledSavesLeft();
    // From here on a failing step is passed over; the last failure is kept
    // and shown once at the end.
    StartUpErr.Clear();
    setUpMenusAndVersion();
    loadSkinPictures();
    setUpListAndTips();
    LayStatusLabel();
    restoreSettingsFavouritesAndResumePoint();
    keepScreenAwakeAndSetHotKey();
    layOutAndFillLists();
    applyAutoHide();
    applyCommandLine();
    hookWindow();
    QMetaObject::invokeMethod(this, &CReal::registerFileTypesAndShowTrayIcon, Qt::QueuedConnection);
    // From the event loop on this copy answers at once: a copy started
    // meanwhile, which waits for its turn, may now take over from it.
    QMetaObject::invokeMethod(this, [] { FinishTakingOver(); }, Qt::QueuedConnection);
    finishStartUp();
}

void CReal::registerFileTypesAndShowTrayIcon()
{
    // An exit that came first leaves them out: the window has gone.
    if (isUnloaded() || ExitRequested()) return;
    QPointer<CReal> self(this);
    // File types and protocols, at every start; then the ones chosen in the
    // options dialog, applied without showing it.
    强制文件类型和协议关联();
    if (core::kReapplyAssociations.IsOn()) {
        CForm_Option& option = Form_Option();
        option.SSTab1->setTab(0);
        option.Command3_Click();
    }
    if (!self || isUnloaded() || ExitRequested()) return;
    Menu_CreateP_Tray();
}

bool CReal::beginStartUp()
{
    core::PlaybackState& s = core::PS();
    if (s.MainFormLoaded) return false;
    s.MainFormLoaded = true;
    startingUp_ = true;
    startedUp_ = true;
    // The toolkit's own texts in the chosen language from the first box on.
    const bool english = core::kEnglish.IsOn();
    SetUiLanguage(english ? UiLanguage::English : UiLanguage::Chinese);
    return true;
}

void CReal::becomeTheRunningCopy()
{
    // A copy already running has closed (or, not answering, been passed
    // over), and this one takes its place and answers later starts.
    EnsureSingleInstance(this);
    // This copy runs: the restart entry of the last session has served.
    RemoveRunOnceRestart();
    Timer1->setEnabled(true);
}

void CReal::clearWhatKilledSavesLeft()
{
    // A folder of the program's that another user owns is not used: nothing
    // is written there, and the user hears so once, here.
    QStringList refused;
    for (const QString& folder : {ProgramFolder(), ConfigFolder(), QString::fromStdString(vabi::classstore::Folder())}) {
        const QString why = ForeignFolderReason(folder);
        if (!why.isEmpty() && !refused.contains(why)) refused << why;
    }
    for (const QString& why : std::as_const(refused)) ReportFileNotice(why + QStringLiteral("，程序不在其中保存任何文件"));
    // The program folder's files that saves write whole, and the downloads into it.
    QSet<QString> saved;
    for (const char* name : {"TList.dat", "Quorvella.TXT", "PauseRec.txt", "language.dat", "歌词.htm", "Skin.bmp",
                             "ButtonSkin.bmp", "DownL_Temp.dat"})
        saved << QString::fromUtf8(name).toLower();
    for (int n = 2; n <= 7; ++n) saved << QFileInfo(ListFilePath(n)).fileName().toLower();
    static const QRegularExpression download(QStringLiteral("^Down_\\d{6}(_\\d+)?\\.dat$"));
    QStringList removed = RemoveSaveLeftovers(ProgramFolder(), [&](const QString& name) {
        return saved.contains(name.toLower()) || download.match(name).hasMatch();
    });
    // The configuration folder is the program's own: its settings, the registry store, the drive letters.
    removed += RemoveSaveLeftovers(ConfigFolder(), [](const QString& name) {
        return name.endsWith(QLatin1String(".ini")) || name.endsWith(QLatin1String(".json"));
    });
    for (const std::string& path : vabi::classstore::RemoveLeftovers()) removed << QString::fromStdString(path);
    for (const QString& path : removed)
        std::fprintf(stderr, "quorvella: removed %s, left by a save cut short\n", QFile::encodeName(path).constData());
}

void CReal::setUpMenusAndVersion()
{
    // The five menus are popup menus only.
    for (VbMenu* m : {Menu1, Menu2, Menu3, Menu4, Menu5}) m->setVisible(false);
    Label13->setCaption(QStringLiteral("V%1.%2.%3").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision));
}

void CReal::loadSkinPictures()
{
    const QString skin = ProgramFile(QStringLiteral("skin.bmp"));
    if (core::LocalItemExists(skin)) {
        QPixmap p;
        if (const int e = loadPicture(skin, &p)) StartUpErr.Raise(e);
        else setPicture(p);
    }
    const QString buttonSkin = ProgramFile(QStringLiteral("ButtonSkin.bmp"));
    if (core::LocalItemExists(buttonSkin))
        if (const int e = ButtomPic(buttonSkin)) StartUpErr.Raise(e);
}

void CReal::setUpListAndTips()
{
    core::PlaybackState& s = core::PS();
    // Long entries scroll sideways.
    List1->setHorizontalExtent(800);
    s.CurrentPlayState = core::PS_STOPPED;
    s.ShutdownTimerMinutes = 90;
    s.ShutdownTimerStartTick = SystemTickCount();
    // Tips: the file's, then the built-in ones. A file that is there but
    // cannot be read fails the step.
    int readError = 0;
    const bool tipsRead = LoadTips(ProgramFile(QStringLiteral("TipOfDay.TXT")), &readError);
    if (readError) StartUpErr.Raise(readError);
    else if (!tipsRead) ShowStatus(QStringLiteral("文件 TipOfDay.TXT 没有被找到！"));
    LoadReal_Tips();
}

void CReal::restoreSettingsFavouritesAndResumePoint()
{
    // The default tree, the language chosen at the start, the favourites.
    MyDocu();
    core::SetUpLanguageFile();
    if (CurrentUiLanguage() == UiLanguage::English) Menu_English_Click();
    if (core::DiskFileExists(ProgramFile(QStringLiteral("TList.dat")))) Menu_LoadMyFavrate_Click();
    else Menu_SaveMyFavrate_Click();
    readResumeRecord();
    if (core::kAlwaysOnTop.IsOn()) setTopmost(true);
    const bool autoRecord = core::kAutoRecordPosition.IsOn();
    Menu_AutoRECPosition->setChecked(autoRecord);
    core::PS().AutoRecordPosition = !autoRecord;
}

void CReal::keepScreenAwakeAndSetHotKey()
{
    // No screen saver while the program runs; Alt+Z brings the window.
    InhibitScreenSaver();
    SetWindowHotKey(WindowHotKey);
}

void CReal::layOutAndFillLists()
{
    ResizeRealForm();
    LoadAndUnloadSkinPic();
    FillGenreList();
    加载文件过滤器到Combo1();
    加载多媒体频道到Combo3();
    // List 7 carries the play list from one run to the next.
    if (QTreeWidgetItem* node = TreeView1->Node(7)) TreeView1->SelectNode(node);
    else StartUpErr.Raise(vb::errIndexOutOfBounds);
    {
        // The command line's step rebuilds the array for both: once, not twice.
        const QScopedValueRollback<bool> once(deferListRebuild_, true);
        Menu_LoadSelfD_Click();
    }
    core::PS().CurrentIndex = 0;
    // Centred across the screen.
    setLeft((screenOf(*this).width() * vb::TwipsPerPixel - Width()) / 2);
}

void CReal::applyAutoHide()
{
    // Auto-hide at the top screen edge.
    const bool autoHide = core::kAutoHide.IsOn();
    Menu_DisableHide->setChecked(autoHide);
    Timer2->setEnabled(autoHide);
}

void CReal::hookWindow()
{
    // The tray icon's messages come through the hook.
    HookedWindow = this;
    HookMainWindow();
}

void CReal::finishStartUp()
{
    startingUp_ = false;
    if (pendingUnloadMode_ >= 0) {
        // An exit was asked for while the sequence ran; now it can save what was loaded.
        const int mode = pendingUnloadMode_;
        pendingUnloadMode_ = -1;
        Unload(mode);
        return;
    }
    // The last failure, once, when the window is up: a box that held the
    // start here would hold off everything else, an exit included.
    if (!StartUpErr) return;
    const QString text = StartUpErr.Text();
    QTimer::singleShot(0, this, [this, text] {
        if (isUnloaded() || ExitRequested()) return;
        core::ShowError(text, core::ErrorBox::NoticeOverMainWindow());
    });
}

void CReal::readResumeRecord()
{
    const QString path = resume::ResumeRecordPath();
    if (!core::LocalItemExists(path)) return;
    bool readable = true;
    QString why;
    const resume::ResumeRecord record = resume::ReadResumeRecord(path, &readable, &why);
    if (!readable) {
        // Which file and why, besides the start-up's error (one too large has been told already).
        if (!IsTooLargeToRead(path)) ReportFileNotice(QStringLiteral("无法读取“") + QDir::toNativeSeparators(path) + QStringLiteral("”：") + why);
        StartUpErr.Raise(vb::errPathFileAccess);
        return;
    }
    core::PS().CurrentPlayerKind = record.kind;
    // A resume point is there: it can be continued or cleared, not recorded again.
    if (record.complete()) ShowResumePointLook(true);
}

void CReal::applyCommandLine()
{
    core::PlaybackState& s = core::PS();
    QString entry = CommandLineEntry(CommandLine);
    // A list line cannot hold a line break: such an argument is no entry.
    const bool refused = entry.contains(u'\n') || entry.contains(u'\r');
    if (refused) entry.clear();
    if (!entry.isEmpty()) {
        if (entry != List1->List(0)) List1->AddItem(entry, 0);
        if (!core::ContainsText(entry, QStringLiteral("://"))) {
            if (!Dir1->setPath(core::FolderOfPath(entry))) StartUpErr.Raise(vb::errPathNotFound);
            Drive1->setDrive(Dir1->Path());
        }
        core::RebuildPlayListArray();
        if (core::kContinuousPlay.IsOn())
            Menu_FromBeginPlay_Click();
        else
            Menu_pause_Click();
        // Playing from the command line: the window waits above the screen.
        setTop(-Height());
        return;
    }
    if (List1->ListCount() >= 1 && vb::Trim(List1->List(0)).isEmpty()) List1->RemoveItem(0);
    if (!Dir1->setPath(VbDriveListBox::VolumeOf(Dir1->Path()))) StartUpErr.Raise(vb::errPathNotFound);
    core::RebuildPlayListArray();
    if (core::kStartHidden.IsOn()) {
        setTop(-Height());
        s.AutoHideVisible = false;
    } else {
        setTop((screenOf(*this).height() * vb::TwipsPerPixel - Height()) / 2);
        s.AutoHideVisible = true;
    }
    if (refused) HoldStatus(QStringLiteral("命令行中的文件名含有换行符，无法加入播放列表！"));
}
