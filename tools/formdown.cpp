/*
 * Downloads one web address into a local file from a small dialog whose Command1 toggles between
 * start and stop. startDownload asks before overwriting, then has 下载多媒体 fetch into a fresh
 * temporary file beside the target and renames it onto the target only on success. The Downloading
 * flag is shared by all the methods: the receive loop runs while it is set, a stop clears it, and
 * Form_Unload refuses to close while it is set. The transfer's state changes feed the status line
 * through Inet1_StateChanged.
 */
#include "tools/formdown.h"
#include "core/fileroutines.h"
#include "core/mainwindowplace.h"
#include "platform/events.h"
#include "platform/progfolder.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "tools/inet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <cstdio>

using namespace platform;

CFormDown& FormDown() { return LoadForm<CFormDown>(); }

namespace {
// Command1's caption doubles as its state: Command1_Click starts a download when it reads
// StartCaption and stops one otherwise.
const QString StartCaption = QStringLiteral("开始下载");
const QString StopCaption = QStringLiteral("停止下载");

// Gives `from` the name `to` in the same folder, replacing an existing `to`
// in one step.
bool replaceFile(const QString& from, const QString& to)
{
    // Returns false when the rename fails, and the caller then shows the download as interrupted.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}
} // namespace

CFormDown::CFormDown()
{
    setObjectName(QStringLiteral("FormDown"));
    setCaption(QStringLiteral("奎维拉 下载多媒体文件"));
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new VbLabel(QString::fromLatin1(name), this);
        l->setCaption(caption);
        return l;
    };
    Label6 = label("Label6", QStringLiteral("准备下载网址："));
    Label7 = label("Label7", QStringLiteral("http://"));
    Label1 = label("Label1", QStringLiteral("保存路径："));
    Label2 = label("Label2", QStringLiteral("c:\\"));
    Label3 = label("Label3", QStringLiteral("下载进度："));
    ProgressBar1 = new VbProgressBar(QStringLiteral("ProgressBar1"), this);
    Label4 = label("Label4", QStringLiteral("下载信息："));
    Label5 = label("Label5", QStringLiteral("没有开始。"));
    Label8 = label("Label8", QStringLiteral("下载速度："));
    Label9 = label("Label9", QStringLiteral("0 "));
    Label10 = label("Label10", QStringLiteral("KB/秒"));
    Command1 = new VbCommandButton(QStringLiteral("Command1"), StartCaption, this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("关闭"), this);
    Inet1 = new tools::InetTransfer(QStringLiteral("Inet1"), this);
    Label7->setWordWrap(true);
    Label2->setWordWrap(true);
    Label5->setWordWrap(true);  // a failure's reason can be long

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label6, 0, 0);
    grid->addWidget(Label7, 0, 1, 1, 3);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Label2, 1, 1, 1, 3);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(ProgressBar1, 2, 1, 1, 3);
    grid->addWidget(Label4, 3, 0);
    grid->addWidget(Label5, 3, 1, 1, 3);
    grid->addWidget(Label8, 4, 0);
    grid->addWidget(Label9, 4, 1);
    grid->addWidget(Label10, 4, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    grid->addLayout(buttons, 5, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    resize(520, 220);

    connect(Command1, &VbCommandButton::Click, this, &CFormDown::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &CFormDown::Command2_Click);
    connect(Inet1, &tools::InetTransfer::StateChanged, this, &CFormDown::Inet1_StateChanged);
}

CFormDown::~CFormDown() = default;

// Giving DownloadTempFile a name at load means Form_Unload always has a path to remove, even when
// nothing was downloaded.
void CFormDown::Form_Load()
{
    DownloadTempFile = tools::NewDownloadTempFile(ProgramFolder());
    setWindowIcon(core::Place().icon());
    setTopmost(true);
}

// While a download runs the close is refused; the user must stop it first. Otherwise any leftover
// temporary file is removed and the main window slides in.
void CFormDown::Form_Unload(int& cancel)
{
    if (Downloading) {
        cancel = 1;
        return;
    }
    tools::RemoveFileIfExists(DownloadTempFile);
    core::Place().slideIn();
}

void CFormDown::Command2_Click() { Unload(); }

// The status line shows the transfer's state, together with its response code and text.
void CFormDown::Inet1_StateChanged(int State)
{
    Label5->setCaption(tools::DownloaderStateText(State, Inet1->ResponseCode(), Inet1->ResponseInfo()));
}

// A stop clears Downloading and cancels the transfer, so the receive loop's keepGoing turns false
// and 下载多媒体 takes its stop path.
void CFormDown::Command1_Click()
{
    if (Command1->Caption() == StartCaption) {
        startDownload();
        return;
    }
    Downloading = false;
    Inet1->Cancel();
    Command1->setCaption(StartCaption);
    ProgressBar1->setValue(0);
}

// The target is Label2's caption and the address is Label7's; both must be set before a start.
void CFormDown::startDownload()
{
    const QString target = Label2->Caption();
    if (core::LocalItemExists(target)) {
        // The old file stays until the new one is complete.
        if (MsgBox(QStringLiteral("文件已经存在，需要重新下载吗？"), vbYesNo + vbQuestion) != vbYes) return;
    }
    Hold hold(*this);
    Command1->setCaption(StopCaption);
    LastSize = 0;

    // The download is written beside the target and renamed onto it when
    // complete; what an earlier download left behind goes first.
    tools::RemoveFileIfExists(DownloadTempFile);
    const QFileInfo targetInfo(target);
    // New names are drawn until one differs from the target, so the later rename and removal can
    // never act on the target itself.
    do DownloadTempFile = tools::NewDownloadTempFile(targetInfo.absolutePath());
    while (QFileInfo(DownloadTempFile).absoluteFilePath() == targetInfo.absoluteFilePath());

    if (下载多媒体(*Inet1, Label7->Caption(), DownloadTempFile, *Label5)) {
        // A finished download that cannot be moved onto the target still counts as interrupted.
        if (!replaceFile(DownloadTempFile, target)) Label5->setCaption(QStringLiteral("下载中断！"));
    }
    // Used or failed, the temporary file goes (a stop, an error, the program's end).
    tools::RemoveFileIfExists(DownloadTempFile);
    // The dialog may have been unloaded while the download ran, and then its controls must not be
    // touched.
    if (isUnloaded()) return;
    Command1->setCaption(StartCaption);
    ProgressBar1->setValue(0);
}

// Returns true only when the body arrived complete in `file`. Every failure clears Downloading,
// cancels the transfer and leaves a reason in `status`.
bool CFormDown::下载多媒体(tools::InetTransfer& transfer, const QString& url, const QString& file, VbLabel& status)
{
    using tools::InetTransfer;
    Hold hold(*this);
    QPointer<InetTransfer> tp(&transfer);
    QPointer<VbLabel> sp(&status);
    // QPointer guards catch the transfer or the label being destroyed while events run during the
    // wait or the receive.
    auto alive = [&] { return !isUnloaded() && tp && sp; };
    auto keepGoing = [&] { return alive() && Downloading; };
    auto stopPath = [&] {
        Downloading = false;
        if (tp) transfer.Cancel();
        if (sp) status.setCaption(QStringLiteral("下载中断！"));
        return false;
    };
    auto notFound = [&] {
        Downloading = false;
        if (tp) transfer.Cancel();
        if (sp) status.setCaption(QStringLiteral("文件可能不存在！"));
        return false;
    };

    // Any earlier transfer is cancelled and pending events run before the flag is set; the dialog
    // may unload during DoEvents, so the check follows.
    transfer.Cancel();
    DoEvents();
    if (!alive()) return stopPath();
    Downloading = true;
    transfer.Protocol = tools::icHTTP;
    transfer.RemotePort = 80;
    if (!tools::RemoveFileIfExists(file)) return stopPath();
    status.setCaption(QStringLiteral("正在下载文件..."));

    transfer.Execute(url, QStringLiteral("GET"));
    // A false return has three causes: the user stopped or the dialog closed, which takes the stop
    // path; the transfer failed, which shows its own error; or no answer came in RequestWaitMs,
    // which is shown as not found.
    if (!transfer.WaitForResponse(transfer.RequestWaitMs, keepGoing)) {
        if (!keepGoing()) return stopPath();
        if (transfer.Failed()) {
            // The transfer's error state stays on show: it says why (no
            // connection, a certificate refused, a proxy's answer).
            Downloading = false;
            const int code = transfer.ResponseCode();
            const QString info = transfer.ResponseInfo();
            transfer.Cancel();
            status.setCaption(tools::DownloaderStateText(tools::icError, code, info));
            return false;
        }
        return notFound();
    }
    if (!transfer.HttpOk()) return notFound();
    const qint64 length = transfer.ContentLength();

    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return stopPath();
    qint64 written = 0;
    InetTransfer::Received got;
    if (length >= 0) {
        const QString total = tools::FormatKB(length);
        // The bar counts in KB. For example, 2,500,000 bytes gives a maximum of 2501 with the
        // value ending at 2500, and a zero length still gives a maximum of 1.
        ProgressBar1->setMax(static_cast<float>(static_cast<double>(length) / 1000.0 + 1.0));
        status.setCaption(QStringLiteral("正在下载：") + total + QStringLiteral(" KB "));
        QElapsedTimer sinceSpeed;
        sinceSpeed.start();
        got = transfer.ReceiveToFile(
            f, length, -1, 2048,
            [&](qint64 n) {
                if (!alive()) return;
                ProgressBar1->setValue(static_cast<double>(n) / 1000.0);
                status.setCaption(QStringLiteral("正在下载：") + tools::FormatKB(n) + QStringLiteral(" KB/") + total
                                  + QStringLiteral(" KB "));
                if (sinceSpeed.elapsed() >= 1000) {
                    // The bytes received since the last update, divided by 1000, after at least
                    // one second. For example, going from 150,000 to 350,000 bytes shows 200.
                    Label9->setCaption(QString::number(static_cast<double>(n - LastSize) / 1000.0, 'g', 15));
                    LastSize = n;
                    sinceSpeed.restart();
                }
            },
            keepGoing, &written);
    } else {
        got = transfer.ReceiveToFile(f, -1, -1, 2048, nullptr, keepGoing, &written);
    }
    f.close();
    if (got != InetTransfer::Received::Complete) return stopPath();
    // With no length given, an empty body is taken as a missing file.
    if (length < 0 && written == 0) return notFound();
    status.setCaption(QStringLiteral("下载成功！"));
    Downloading = false;
    return true;
}
