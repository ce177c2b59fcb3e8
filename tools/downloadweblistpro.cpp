/*
 * Runs the update window. A click on the start button drives runSteps through the eight channel
 * lists, the tip file and the skin archive. DownLoadFile fetches each one into the single temp
 * file in the program folder, and 改名 then moves it over its stored name, first keeping the old
 * file under a numbered backup name. UpdateRunning is the shared stop flag: a run sets it,
 * Form_Unload clears it, and stillRunning checks it after every DoEvents and download.
 * failedSteps_ counts the steps that brought no new file and chooses how Command1_Click reports
 * the end of the run.
 */
#include "tools/downloadweblistpro.h"
#include "core/mainwindowplace.h"
#include "core/servicefiles.h"
#include "platform/events.h"
#include "platform/progfolder.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbrichtextbox.h"
#include "tools/inet.h"
#include "tools/services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>
#include <cstdio>
#include <unistd.h>

using namespace platform;

CDownLoadWebListPro& DownLoadWebListPro() { return LoadForm<CDownLoadWebListPro>(); }

namespace {

// Command1_Click compares the button caption with kDoneCaption to tell a finished window from one
// that is ready to start, so every caption change must use these two constants.
const QString kStartCaption = QStringLiteral("开始升级");
const QString kDoneCaption = QStringLiteral("完成");
// Every download lands here first.
const QString kTempFile = QStringLiteral("DownL_Temp.dat");

// One channel list: the file served, the name the main window reads it
// under, and the step's three messages.
struct ChannelStep {
    // The file name on the update service, appended to UpdateFolderAddress.
    const char* served;
    // The name in the program folder that 改名 replaces; an existing file with this name in other
    // letter case keeps its own spelling.
    const char* stored;
    // Label5 shows this before the download, then success or failure once the step has ended.
    const char* before;
    const char* success;
    const char* failure;
};
// The order here is the download order. Each entry can add at most one to failedSteps_, and the
// tip and skin steps can add two more.
const ChannelStep kChannelSteps[] = {
    {"C2tv.txt", "C2Tv.dat", "正在下载网络电视清单文件...", "下载网络电视清单文件完毕。", "下载网络电视清单文件失败。"},
    {"C2movie.txt", "C2movie.dat", "正在下载网络电影清单文件...", "下载网络电影清单文件完毕。",
     "下载网络电影清单文件失败。"},
    {"C2mp3.txt", "C2mp3.dat", "正在下载网络MP3清单文件...", "下载网络MP3清单文件完毕。", "下载网络MP3清单文件失败。"},
    {"C2radio.txt", "C2radio.dat", "正在下载网络电台清单文件...", "下载网络电台清单文件完毕。",
     "下载网络电台清单文件失败。"},
    {"C2midi.txt", "C2midi.dat", "正在下载网络midi清单文件...", "下载网络MIDI清单文件完毕。",
     "下载网络MIDI清单文件失败。"},
    {"C2pic.txt", "C2pic.dat", "正在下载网络图片清单文件...", "下载网络图片清单文件完毕。", "下载网络图片清单文件失败。"},
    {"C2MTV.txt", "C2MTV.dat", "正在下载网络MTV清单文件...", "下载网络MTV清单文件完毕。", "下载网络MTV清单文件失败。"},
    {"C2English.txt", "C2English.dat", "正在下载网络英语清单文件...", "下载网络英语清单文件完毕。",
     "下载网络英语清单文件失败。"},
};

// The lower-case names of a folder's entries.
QSet<QString> foldedEntries(const QString& dir)
{
    QSet<QString> names;
    // Hidden and system entries are listed too, so a chosen backup name never clashes with any
    // entry, whatever its letter case.
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries) names.insert(e.toLower());
    return names;
}

// A second name for the file: a hard link, or a copy where links fail.
bool keepAs(const QString& file, const QString& backup)
{
    // A hard link gives the old content a second name without copying, so the later rename over
    // `file` leaves it under the backup name. Where linking fails, for example on a file system
    // without links, a full copy is made instead.
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(backup).constData()) == 0) return true;
    return QFile::copy(file, backup);
}

} // namespace

CDownLoadWebListPro::CDownLoadWebListPro()
{
    setObjectName(QStringLiteral("DownLoadWebListPro"));
    setCaption(QStringLiteral("在线升级网络多媒体文件列表－奎维拉"));
    buildControls();
}

CDownLoadWebListPro::~CDownLoadWebListPro() = default;

void CDownLoadWebListPro::buildControls()
{
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new VbLabel(QString::fromLatin1(name), this);
        l->setCaption(caption);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("欢迎使用在线升级！"));
    Label2 = label("Label2", QStringLiteral("以下产品将下载到您的计算机上，并完成自动升级。"));
    List1 = new VbListBox(QStringLiteral("List1"), this);
    List1->AddItems({QStringLiteral("1、网络多媒体文件列表"), QStringLiteral("2、几千首MP3 MIDI文件清单"),
                     QStringLiteral("3、动态显示内容"), QStringLiteral("4、几千部电影清单"),
                     QStringLiteral("5、几百个电台电视台清单"), QStringLiteral("6、几百推荐定制皮肤的图片下载!")});
    List1->setAccessibleName(QStringLiteral("升级内容"));
    RichTextBox1 = new VbRichTextBox(QStringLiteral("RichTextBox1"), this);
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setAccessibleName(QStringLiteral("升级说明"));
    RichTextBox1->hide();
    Label3 = label("Label3", QStringLiteral("下载进度："));
    ProgressBar1 = new VbProgressBar(QStringLiteral("ProgressBar1"), this);
    ProgressBar1->setAccessibleName(QStringLiteral("下载进度"));
    Label4 = label("Label4", QStringLiteral("升级状态："));
    Label5 = label("Label5", QStringLiteral("没有开始升级"));
    Label7 = label("Label7", QStringLiteral("升级信息："));
    Label6 = label("Label6", QString());
    Command1 = new VbCommandButton(QStringLiteral("Command1"), kStartCaption, this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("取消"), this);
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ArrowDown).pixmap(48, 48));
    Picture1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The single transfer object for every download of a run; runSteps cancels it before each
    // step.
    Inet1 = new tools::InetTransfer(QStringLiteral("Inet1"), this);
    Inet1->RequestTimeout = 60;

    auto* top = new QGridLayout;
    top->addWidget(Picture1, 0, 0, 3, 1);
    top->addWidget(Label1, 0, 1);
    top->addWidget(Label2, 1, 1);
    // The list and the notice share one place; one of them shows.
    top->addWidget(List1, 2, 1);
    top->addWidget(RichTextBox1, 2, 1);
    top->setColumnStretch(1, 1);
    top->setRowStretch(2, 1);

    auto* status = new QGridLayout;
    status->addWidget(Label3, 0, 0);
    status->addWidget(ProgressBar1, 0, 1);
    status->addWidget(Label4, 1, 0);
    status->addWidget(Label5, 1, 1);
    status->addWidget(Label7, 2, 0);
    status->addWidget(Label6, 2, 1);
    status->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);

    auto* v = new QVBoxLayout(this);
    v->addLayout(top, 1);
    v->addLayout(status);
    v->addLayout(buttons);
    resize(480, 330);

    connect(Command1, &VbCommandButton::Click, this, &CDownLoadWebListPro::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &CDownLoadWebListPro::Command2_Click);
    // State changes only retitle Label6.
    connect(Inet1, &tools::InetTransfer::StateChanged, this, &CDownLoadWebListPro::Inet1_StateChanged);
}

void CDownLoadWebListPro::Form_Load()
{
    setWindowIcon(core::Place().icon());
    setTopmost(true);
}

void CDownLoadWebListPro::Form_Unload(int& cancel)
{
    (void)cancel;
    // However the window goes (取消, the close box), a run stops with it.
    UpdateRunning = false;
    // Cancelling the transfer and clearing the flag makes the next stillRunning check in runSteps
    // end the run.
    Inet1->Cancel();
    core::Place().slideIn();
}

QString CDownLoadWebListPro::UpdateFolderAddress()
{
    // Each step appends a bare file name, so the trailing slash is needed: a base of B gives
    // B/quorvella/update/C2Tv.txt for the first list.
    return tools::UpdateServiceBase() + QStringLiteral("/quorvella/update/");
}

void CDownLoadWebListPro::Inet1_StateChanged(int State)
{
    // Transfer states can still arrive after the window has closed; they are dropped then.
    if (isUnloaded()) return;
    const QString text = tools::UpdaterStateText(State);
    // A null text leaves the last message standing.
    if (!text.isNull()) Label6->setCaption(text);
}

void CDownLoadWebListPro::Command2_Click() { Unload(); }

bool CDownLoadWebListPro::stillRunning() const { return UpdateRunning && !isUnloaded(); }

bool CDownLoadWebListPro::改名(const QString& source, const QString& target)
{
    const QFileInfo ti(target);
    const QString dir = ti.absolutePath();
    // When not empty, existing is the path of the folder's entry that matches the target name
    // without regard to letter case.
    const QString existing = FindCaseBlind(dir, ti.fileName());
    // The file the program reads keeps its name, whatever its letter case.
    const QString to = existing.isEmpty() ? ti.absoluteFilePath() : existing;

    QString backup;
    if (!existing.isEmpty()) {
        const QSet<QString> names = foldedEntries(dir);
        const QString base = QFileInfo(to).fileName() + QStringLiteral(".BAK");
        // Example: with C2Tv.dat, C2Tv.dat.BAK1 and c2tv.dat.bak2 in the folder, the folded set
        // holds both backups, n stops at 3, and the old list is kept as C2Tv.dat.BAK3.
        int n = 1;
        while (names.contains((base + QString::number(n)).toLower())) ++n;
        backup = dir + u'/' + base + QString::number(n);
        // Without a backup the rename is never tried, so the old file stays as it is.
        if (!keepAs(to, backup)) return false;
    }
    // std::rename replaces `to` in one step, so a reader finds either the old file or the new one.
    // On failure the fresh backup is removed, and only the original remains.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(to).constData()) != 0) {
        if (!backup.isEmpty()) QFile::remove(backup);
        return false;
    }
    return true;
}

bool CDownLoadWebListPro::DownLoadFile(const QString& url, const QString& fileName)
{
    Hold hold(*this);
    // The bar, the scratch box, the message label and the running flag are handed over, so the
    // shared download routine reports into this window and sees a stop.
    tools::DownLoadFileUi ui;
    ui.bar = ProgressBar1;
    ui.scratch = RichTextBox1;
    ui.message = Label5;
    ui.running = &UpdateRunning;
    ui.window = this;
    return tools::InetDownLoadFile(*Inet1, url, ProgramFile(fileName), ui);
}

void CDownLoadWebListPro::Command1_Click()
{
    // After a complete run, the same button closes the window.
    if (Command1->Caption() == kDoneCaption) {
        Command2_Click();
        return;
    }
    if (UpdateRunning) return;
    Hold hold(*this);
    // Resets Label6 from the colour that a failed run gave it.
    Label6->setForeColor(0);
    UpdateRunning = true;
    Command1->setEnabled(false);
    const bool complete = runSteps();
    // A closed window is left as it is.
    if (isUnloaded()) return;
    UpdateRunning = false;
    ProgressBar1->setValue(0);
    Command1->setEnabled(true);
    // Example: if one channel list fails, complete is true and failedSteps_ is 1, so the second
    // branch reports 1 and the button stays 开始升级 for another try.
    if (complete && failedSteps_ == 0) {
        Label5->setCaption(QStringLiteral("全部内容升级完毕！"));
        Label6->setCaption(QStringLiteral("升级成功！"));
        Command1->setCaption(kDoneCaption);
    } else if (complete) {
        // Files that did not come are no success: the old ones stay, and
        // 开始升级 tries again.
        Label5->setCaption(QStringLiteral("升级完毕，有%1项内容没有下载成功！").arg(failedSteps_));
        Label6->setForeColor(255);
        Label6->setCaption(QStringLiteral("升级失败！"));
    } else {
        Label5->setCaption(QStringLiteral("升级中断！"));
    }
}

bool CDownLoadWebListPro::runSteps()
{
    const QString folder = UpdateFolderAddress();
    const QString temp = ProgramFile(kTempFile);
    // A transfer left over is cancelled and pending events run before the flag is checked, so a
    // close that happens during the start is noticed.
    Inet1->Cancel();
    DoEvents();
    if (!stillRunning()) return false;
    failedSteps_ = 0;
    Inet1->Protocol = tools::icHTTP;
    // Shows the list again in case an earlier run left the skin notice in its place.
    RichTextBox1->hide();
    List1->show();

    for (const ChannelStep& s : kChannelSteps) {
        Label5->setCaption(QString::fromUtf8(s.before));
        ProgressBar1->setValue(0);
        Inet1->Cancel();
        DoEvents();
        if (!stillRunning()) return false;
        // Every step downloads into the same temp file, so 改名 must move it away before the next
        // download starts.
        const bool got = DownLoadFile(folder + QString::fromUtf8(s.served), kTempFile);
        // This check comes before 改名, so a stopped run never replaces a stored file.
        if (!stillRunning()) return false;
        // A failed download skips 改名 through the short-circuit, and the stored file stays.
        const bool replaced = got && 改名(temp, ProgramFile(QString::fromUtf8(s.stored)));
        if (!replaced) ++failedSteps_;
        Label5->setCaption(QString::fromUtf8(replaced ? s.success : s.failure));
        DoEvents();
        if (!stillRunning()) return false;
    }

    Label5->setCaption(QStringLiteral("正在更新网络多媒体文件列表..."));
    // The channels reload even when every list failed; they then come from the old files.
    core::ServiceFileReader().reloadChannels();
    DoEvents();
    if (!stillRunning()) return false;
    Label5->setCaption(QStringLiteral("网络多媒体文件列表更新成功。"));

    // The tip file: its lines join the main window's tips.
    Label5->setCaption(QStringLiteral("正在下载动态帮助显示内容..."));
    ProgressBar1->setValue(0);
    Inet1->Cancel();
    // Unlike in the loop, a stop during this download is checked here only when it succeeded. A
    // failed download reaches the check after DoEvents instead.
    if (DownLoadFile(folder + QStringLiteral("Tipofday.txt"), kTempFile)) {
        if (!stillRunning()) return false;
        Label5->setCaption(QStringLiteral("正在更新动态帮助显示内容。"));
        const QString tips = ProgramFile(QStringLiteral("TipOfDay.TXT"));
        if (改名(temp, tips)) {
            if (!core::ServiceFileReader().reloadTips(ProgramFile(QStringLiteral("TipOfDay.TXT"))))
                Label5->setCaption(QStringLiteral("动态帮助显示文件没有被找到！"));
            Label5->setCaption(QStringLiteral("更新动态帮助显示内容完毕。"));
        } else {
            ++failedSteps_;
            Label5->setCaption(QStringLiteral("更新动态帮助显示内容失败。"));
        }
    } else {
        ++failedSteps_;
    }
    DoEvents();
    if (!stillRunning()) return false;

    // The skin samples: only stored, with a notice on how to use them.
    Label5->setCaption(QStringLiteral("正在下载皮肤定制推荐图片..."));
    ProgressBar1->setValue(0);
    Inet1->Cancel();
    // The archive is only moved into place. Nothing reads it here; the rich text box takes the
    // list's place to tell where it is.
    if (DownLoadFile(folder + QStringLiteral("ZelSkin.zip"), kTempFile)) {
        if (!stillRunning()) return false;
        if (改名(temp, ProgramFile(QStringLiteral("QuorvellaSkin.zip")))) {
            RichTextBox1->setText(QStringLiteral(
                "皮肤定制推荐图片 在奎维拉的文件夹中 文件名为：QuorvellaSkin.zip 解压缩后即可在皮肤定制时使用。"));
            RichTextBox1->show();
            List1->hide();
        } else {
            ++failedSteps_;
            Label5->setCaption(QStringLiteral("保存皮肤定制推荐图片失败。"));
        }
    } else {
        ++failedSteps_;
    }
    // A true result means the run reached its end, whatever failedSteps_ holds; a stop during the
    // skin step makes it false.
    return stillRunning();
}
