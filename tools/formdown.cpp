#include "tools/formdown.h"
#include "core/fileroutines.h"
#include "core/mainwindowplace.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "tools/inet.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>

using namespace platform;

CFormDown& FormDown() { return LoadForm<CFormDown>(); }

namespace {
const QString StartCaption = QStringLiteral("开始下载");
const QString StopCaption = QStringLiteral("停止下载");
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

void CFormDown::Form_Load()
{
    setWindowIcon(core::Place().icon());
    setTopmost(true);
}

void CFormDown::Form_Unload(int& cancel)
{
    if (Downloading) {
        cancel = 1;
        return;
    }
    core::Place().slideIn();
}

void CFormDown::Command2_Click() { Unload(); }

void CFormDown::Inet1_StateChanged(int State)
{
    Label5->setCaption(tools::DownloaderStateText(State, Inet1->ResponseCode(), Inet1->ResponseInfo()));
}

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
    下载多媒体(*Inet1, Label7->Caption(), target, *Label5);
    if (isUnloaded()) return;
    Command1->setCaption(StartCaption);
    ProgressBar1->setValue(0);
}

bool CFormDown::下载多媒体(tools::InetTransfer& transfer, const QString& url, const QString& file, VbLabel& status)
{
    using tools::Fetched;
    Hold hold(*this);
    QPointer<VbLabel> sp(&status);
    auto alive = [&] { return !isUnloaded() && sp; };
    Downloading = true;
    status.setCaption(QStringLiteral("正在下载文件..."));

    QString total;
    QElapsedTimer sinceSpeed;
    tools::DownloadSteps steps;
    steps.keepGoing = [&] { return alive() && Downloading; };
    steps.answered = [&](qint64 length) {
        if (length < 0 || !alive()) return;
        total = tools::FormatKB(length);
        ProgressBar1->setMax(static_cast<float>(static_cast<double>(length) / 1000.0 + 1.0));
        status.setCaption(QStringLiteral("正在下载：") + total + QStringLiteral(" KB "));
        sinceSpeed.start();
    };
    steps.progress = [&](qint64 n, qint64) {
        if (!alive()) return;
        ProgressBar1->setValue(static_cast<double>(n) / 1000.0);
        status.setCaption(QStringLiteral("正在下载：") + tools::FormatKB(n) + QStringLiteral(" KB/") + total
                          + QStringLiteral(" KB "));
        if (sinceSpeed.elapsed() >= 1000) {
            Label9->setCaption(QString::number(static_cast<double>(n - LastSize) / 1000.0, 'g', 15));
            LastSize = n;
            sinceSpeed.restart();
        }
    };
    const Fetched got = tools::DownloadToFile(transfer, url, file, steps);
    Downloading = false;
    QString text;
    switch (got) {
    case Fetched::Complete: text = QStringLiteral("下载成功！"); break;
    // The transfer's error state stays on show: it says why (no connection,
    // a certificate refused, a proxy's answer).
    case Fetched::NoAnswer:
        text = tools::DownloaderStateText(tools::icError, transfer.ResponseCode(), transfer.ResponseInfo());
        break;
    case Fetched::NotFound: text = QStringLiteral("文件可能不存在！"); break;
    default: text = QStringLiteral("下载中断！"); break;
    }
    if (sp) status.setCaption(text);
    return got == Fetched::Complete;
}
