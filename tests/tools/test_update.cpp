// The channel-list and content update against an update service on
// 127.0.0.1: a complete run with numbered backups and the main window's
// reloads, failed downloads that leave every file as it was, a stop by
// 取消 or by the close box in the middle of a download, a version check
// during a run, and a replacement that cannot be made.
#include "tests/support/httpserver.h"
#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "mainwindow/webcommands.h"
#include "platform/forms.h"
#include "platform/progfolder.h"
#include "platform/settings.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbrichtextbox.h"
#include "tools/downloadweblistpro.h"
#include "tools/inet.h"
#include "tools/msgboxform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;
using testhttp::Response;

namespace {

// The ten files the update service answers. CompleteRun expects exactly this request order, one
// request each, and serveAll routes every one of them.
const char* const kServed[] = {"C2tv.txt",  "C2movie.txt", "C2mp3.txt",     "C2radio.txt",  "C2midi.txt",
                               "C2pic.txt", "C2MTV.txt",   "C2English.txt", "Tipofday.txt", "ZelSkin.zip"};
// Failure texts of the eight channel-list steps, in step order. The tips file and the skin archive
// have no entry here, so a fully failed run fetches ten files but reports only these eight.
const char* const kFailures[] = {"下载网络电视清单文件失败。", "下载网络电影清单文件失败。", "下载网络MP3清单文件失败。",
                                 "下载网络电台清单文件失败。", "下载网络MIDI清单文件失败。", "下载网络图片清单文件失败。",
                                 "下载网络MTV清单文件失败。",  "下载网络英语清单文件失败。"};

// Every test starts with a fresh home folder and the update host and port settings aimed at the
// local test server. The main window's channel combo is loaded and the update window is open with
// short transfer limits. Every Label5 and Label6 caption change is recorded in steps and states.
class UpdateTest : public ::testing::Test {
protected:
    CReal& r = real();

    void SetUp() override
    {
        // The home folder is reset before ProgramFolder is read and before the host and port are
        // saved, so both land in the fresh home.
        testenv::FreshHome();
        prog = ProgramFolder();
        core::kUpdateHost.Save(QStringLiteral("127.0.0.1"));
        core::kUpdatePort.Save(QString::number(server.port()));
        // Tips is emptied so that tips from an earlier test do not add to the count CompleteRun
        // checks.
        r.Tips.clear();
        r.加载多媒体频道到Combo3();
        openWindow();
    }
    // The command moves the main window out of view and opens the window.
    void openWindow()
    {
        // Unloads an open window first, so each call works on a freshly loaded form.
        // FailedDownloads calls this once per case.
        if (w) w->Unload();
        // Puts the main window at a known on-screen spot, so the command's move out of view (Top
        // equal to -Height) and the later return (Top at least 20) can be told apart.
        r.Move(0, 600);
        testenv::Choose(r.menu_下载网络多媒体文件清单);
        w = FormIfLoaded<CDownLoadWebListPro>();
        // An ASSERT inside a void helper returns only from openWindow; the calling test goes on
        // with w still null.
        ASSERT_NE(w, nullptr);
        // Short request and idle limits, so an answer that stops sending mid-body ends the
        // download in about 300 ms.
        w->Inet1->RequestWaitMs = 2000;
        w->Inet1->IdleTimeoutMs = 300;
        // Captions are appended on every change, repeats included, so steps and states are
        // histories and the tests check them with contains.
        QObject::connect(w->Label5, &VbLabel::CaptionChanged, [this](const QString& c) { steps << c; });
        QObject::connect(w->Label6, &VbLabel::CaptionChanged, [this](const QString& c) { states << c; });
    }
    void TearDown() override
    {
        if (CDownLoadWebListPro* f = FormIfLoaded<CDownLoadWebListPro>()) f->Unload();
        if (CMsgBoxForm* f = FormIfLoaded<CMsgBoxForm>()) f->Unload();
        testenv::FlushDeletes();
    }
    // Tests call this after serveAll to give one file a different answer from the rest.
    void serve(const char* name, const Response& resp)
    {
        server.route(QStringLiteral("/quorvella/update/") + QString::fromLatin1(name), resp);
    }
    void serveAll(const Response& resp)
    {
        for (const char* name : kServed) serve(name, resp);
    }
    QString file(const QString& name) const { return prog + u'/' + name; }
    QByteArray read(const QString& name) const { return testenv::ReadFile(file(name)); }
    QStringList folder() const
    {
        // Sorted case-sensitively, so names starting with a capital come before lower-case ones;
        // in CompleteRun the lower-case backup name therefore comes last.
        QStringList l = QDir(prog).entryList(QDir::Files);
        l.sort();
        return l;
    }
    QStringList requested() const
    {
        QStringList out;
        // Keeps only the last path segment; a request path ending in /C2tv.txt gives C2tv.txt.
        for (const auto& req : server.requests()) out << req.path.section(u'/', -1);
        return out;
    }
    // Runs `stop` once the MP3 list (step 3) has started coming in.
    void duringStep3(const std::function<void()>& stop)
    {
        // Parented to the window so the timer goes with it. It polls every 2 ms while the click's
        // run is processing events.
        auto* poll = new QTimer(w);
        QObject::connect(poll, &QTimer::timeout, [this, poll, stop] {
            // It waits for both the step-3 caption and a progress value above zero, so the stop
            // lands after some MP3-list bytes have arrived. The poll stops before stop() runs, so
            // stop() runs only once even if it processes events.
            if (w->Label5->Caption() == QStringLiteral("正在下载网络MP3清单文件...") && w->ProgressBar1->Value() > 0) {
                poll->stop();
                stop();
            }
        });
        poll->start(2);
    }

    testhttp::Server server;
    QString prog;
    CDownLoadWebListPro* w = nullptr;
    QStringList steps;   // Label5's texts, in order
    QStringList states;  // Label6's texts
};

Response channelList(const QByteArray& programmes) { return Response::Fixed(programmes, "text/plain"); }

// A slow list: long enough to be stopped in the middle.
Response dripping(qint64 bytes)
{
    // 1000 bytes every 10 ms: 200000 bytes take about 200 × 10 ms = 2 s, and 60000 bytes about 0.6
    // s. That leaves room to act mid-download.
    Response d = Response::Generated(bytes);
    d.dripBytes = 1000;
    d.dripMs = 10;
    return d;
}

} // namespace

TEST_F(UpdateTest, CompleteRunReplacesEveryFileKeepsNumberedBackupsAndReloads)
{
    // The list the main window reads, with two backups, one in another letter case.
    testenv::WriteFile(file("C2Tv.dat"), "旧台 -> http://old.example/tv.asf\r\n");
    // With BAK1 and bak2 already present, differing only in letter case, the old list has to
    // become BAK3. Backup numbering treats the names case-insensitively and takes the next free
    // number.
    testenv::WriteFile(file("C2Tv.dat.BAK1"), "first");
    testenv::WriteFile(file("c2tv.dat.bak2"), "second");
    // The spaces around the second entry's arrow are trimmed; the combo shows just the two names.
    const QByteArray tv = "央视一套 -> mms://tv.example/cctv1\r\n 凤凰卫视->http://tv.example/phoenix.asx \r\n";
    // A big list is taken whatever it says.
    const QByteArray movie = "<title>无法找到网页</title>" + QByteArray(25000, 'x');
    serve("C2tv.txt", channelList(tv));
    // The movie list has the same not-found title as the small page in FailedDownloads. At over
    // 25000 bytes, against about 5000 there, it is kept.
    serve("C2movie.txt", channelList(movie));
    for (const char* name : {"C2mp3.txt", "C2radio.txt", "C2midi.txt", "C2pic.txt", "C2MTV.txt", "C2English.txt"})
        serve(name, channelList(QByteArray(name) + " -> http://list.example/" + name + "\r\n"));
    serve("Tipofday.txt", channelList("第一条提示\r\n\r\n第二条提示\r\n"));
    // The archive is saved under a different name from the one requested; its bytes are checked
    // against Pattern(30000).
    serve("ZelSkin.zip", Response::Generated(30000));
    // Opening the update window has moved the main window fully above the screen.
    EXPECT_EQ(r.Top(), -r.Height());

    // The click returns only after the whole run has finished, so the checks can follow directly.
    w->Command1->click();

    EXPECT_EQ(requested(), QStringList(std::begin(kServed), std::end(kServed)));
    EXPECT_EQ(read("C2Tv.dat"), tv);
    EXPECT_EQ(read("C2Tv.dat.BAK3"), QByteArray("旧台 -> http://old.example/tv.asf\r\n"));
    EXPECT_EQ(read("C2Tv.dat.BAK1"), QByteArray("first"));
    EXPECT_EQ(read("c2tv.dat.bak2"), QByteArray("second"));
    EXPECT_EQ(read("C2movie.dat"), movie);
    EXPECT_EQ(read("C2English.dat"), QByteArray("C2English.txt -> http://list.example/C2English.txt\r\n"));
    EXPECT_EQ(read("QuorvellaSkin.zip"), testhttp::Pattern(30000));
    // Apart from the lists, only one new backup (BAK3) appears. The tips file is stored as
    // TipOfDay.TXT, and no temporary download file is left behind.
    EXPECT_EQ(folder(), (QStringList{"C2English.dat", "C2MTV.dat", "C2Tv.dat", "C2Tv.dat.BAK1", "C2Tv.dat.BAK3",
                                     "C2midi.dat", "C2movie.dat", "C2mp3.dat", "C2pic.dat", "C2radio.dat",
                                     "QuorvellaSkin.zip", "TipOfDay.TXT", "c2tv.dat.bak2"}));

    // The TV programmes on show are the new ones; the tips took the new lines.
    EXPECT_EQ(r.Combo2->ListCount(), 2);
    EXPECT_EQ(r.Combo2->List(0), QStringLiteral("央视一套"));
    EXPECT_EQ(r.Combo2->List(1), QStringLiteral("凤凰卫视"));
    // The two served tips come first; the blank line between them is not taken as a tip.
    ASSERT_EQ(r.Tips.size(), 6);
    EXPECT_EQ(r.Tips.mid(0, 2), (QStringList{"第一条提示", "第二条提示"}));
    // The main window's Label5 is showing one of the new tips.
    EXPECT_TRUE(r.Tips.mid(0, 2).contains(r.Label5->Caption()));

    for (const char* text : {"下载网络电视清单文件完毕。", "下载网络英语清单文件完毕。", "网络多媒体文件列表更新成功。",
                             "更新动态帮助显示内容完毕。"})
        EXPECT_TRUE(steps.contains(QString::fromUtf8(text))) << text;
    EXPECT_TRUE(states.contains(QStringLiteral(" 接收完毕!")));
    // Final captions once all ten downloads succeed; the same button now reads as a finish button.
    EXPECT_EQ(w->Label5->Caption(), QStringLiteral("全部内容升级完毕！"));
    EXPECT_EQ(w->Label6->Caption(), QStringLiteral("升级成功！"));
    EXPECT_EQ(w->Command1->Caption(), QStringLiteral("完成"));
    EXPECT_TRUE(w->Command1->isEnabled());
    // The rich text box replaces List1 and names the skin archive that was installed.
    EXPECT_TRUE(w->RichTextBox1->isVisibleTo(w));
    EXPECT_FALSE(w->List1->isVisibleTo(w));
    EXPECT_TRUE(w->RichTextBox1->Text().contains(QStringLiteral("QuorvellaSkin.zip")));

    // "完成" closes the window and brings the main window back.
    w->Command1->click();
    // A second click on the same button unloads the window, and the main window comes back into
    // view.
    EXPECT_FALSE(FormLoaded<CDownLoadWebListPro>());
    EXPECT_GE(r.Top(), 20);
}

TEST_F(UpdateTest, FailedDownloadsLeaveEveryFileAsItWas)
{
    testenv::WriteFile(file("C2Tv.dat"), "kept");
    // A page of roughly 5000 bytes carrying the not-found title: small enough to be taken as an
    // error page rather than a list.
    Response notFoundPage = Response::Fixed("<html><head><title>无法找到网页</title></head>" + QByteArray(4940, ' ')
                                            + "</html>");
    Response shortBody = Response::Fixed(QByteArray(3000, 'a'));
    // The body declares 3000 bytes but only 1000 are sent.
    shortBody.sendBytes = 1000;
    Response stalled = shortBody;
    // The same short body with hangAfterSend set, so the download can end only on the idle limit
    // set in openWindow.
    stalled.hangAfterSend = true;
    struct Case {
        const char* name;
        Response answer;
        bool errorText;  // the transfer's error shows before the step's failure text
    } cases[] = {
        {"the service's page-not-found page", notFoundPage, false},
        {"404", Response::Status(404, "Not Found"), false},
        {"no Content-Length", Response::Chunked("a -> http://x.example/a.mp3\r\n"), false},
        {"a body cut short", shortBody, true},
        {"a body that stalls", stalled, true},
    };
    // Each case serves one answer for all ten files and reopens the window, so no case sees an
    // earlier case's state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serveAll(c.answer);
        openWindow();
        steps.clear();
        states.clear();
        server.clearRequests();
        w->Command1->click();
        // All ten files are still requested: one failed step does not stop the run.
        EXPECT_EQ(server.requestCount(), 10);
        for (const char* text : kFailures) EXPECT_TRUE(steps.contains(QString::fromUtf8(text))) << text;
        // No step may report completion or begin the content-update stage.
        for (const QString& s : steps)
            EXPECT_FALSE(s.contains(QStringLiteral("完毕。")) || s.startsWith(QStringLiteral("正在更新动态"))) << s.toStdString();
        // steps[0] is the first step's start caption, so value(1) is the next caption. For cut or
        // stalled bodies the transfer's error text shows before the failure text; otherwise the
        // failure text comes straight away. value gives an empty string when there are fewer
        // captions.
        const QString firstAfterStart = steps.value(1);
        if (c.errorText) EXPECT_NE(firstAfterStart, QString::fromUtf8(kFailures[0]));
        else EXPECT_EQ(firstAfterStart, QString::fromUtf8(kFailures[0]));
        // Nothing came: the run says so and offers another try.
        EXPECT_EQ(w->Label5->Caption(), QStringLiteral("升级完毕，有10项内容没有下载成功！"));
        EXPECT_EQ(w->Label6->Caption(), QStringLiteral("升级失败！"));
        EXPECT_FALSE(states.contains(QStringLiteral("升级成功！")));
        // After a failed run the button offers to start again instead of finishing.
        EXPECT_EQ(w->Command1->Caption(), QStringLiteral("开始升级"));
        EXPECT_TRUE(w->Command1->isEnabled());
        EXPECT_EQ(read("C2Tv.dat"), QByteArray("kept"));
        const QStringList left = folder();
        // A temporary download file may be left behind, but no backup or new list is.
        EXPECT_TRUE(left == QStringList{"C2Tv.dat"} || left == (QStringList{"C2Tv.dat", "DownL_Temp.dat"}))
            << left.join(' ').toStdString();
    }
}

TEST_F(UpdateTest, CancelInStepThreeStopsAfterTheCurrentChunk)
{
    testenv::WriteFile(file("C2mp3.dat"), "old mp3 list");
    serveAll(channelList("a -> http://x.example/a.mp3\r\n"));
    serve("C2mp3.txt", dripping(200000));
    // Command2 is clicked once the MP3 list has started arriving.
    duringStep3([this] { w->Command2->click(); });
    QStringList afterClose;
    // Listeners are attached only when the form unloads, so afterClose collects only captions
    // written after the window went away.
    QObject::connect(w, &VbForm::unloaded, [&] {
        QObject::connect(w->Label5, &VbLabel::CaptionChanged, [&](const QString& c) { afterClose << c; });
        QObject::connect(w->Label6, &VbLabel::CaptionChanged, [&](const QString& c) { afterClose << c; });
    });

    w->Command1->click();

    EXPECT_FALSE(FormLoaded<CDownLoadWebListPro>());
    // The stop ends the run at step 3: the radio list and later files are never requested.
    EXPECT_EQ(requested(), (QStringList{"C2tv.txt", "C2movie.txt", "C2mp3.txt"}));
    // The partly received MP3 list never replaces the old one.
    EXPECT_EQ(read("C2mp3.dat"), QByteArray("old mp3 list"));
    EXPECT_FALSE(QFileInfo::exists(file("C2radio.dat")));
    EXPECT_TRUE(afterClose.isEmpty()) << afterClose.join(' ').toStdString();
    EXPECT_GE(r.Top(), 20);
}

TEST_F(UpdateTest, CloseBoxStopsTheRunLikeCancel)
{
    serveAll(channelList("a -> http://x.example/a.mp3\r\n"));
    serve("C2mp3.txt", dripping(200000));
    duringStep3([this] { w->close(); });
    w->Command1->click();
    EXPECT_FALSE(FormLoaded<CDownLoadWebListPro>());
    EXPECT_EQ(requested(), (QStringList{"C2tv.txt", "C2movie.txt", "C2mp3.txt"}));
    // No old MP3 list existed, and the partial download is not put in its place either.
    EXPECT_FALSE(QFileInfo::exists(file("C2mp3.dat")));
    EXPECT_GE(r.Top(), 20);

    // A new window starts afresh.
    CDownLoadWebListPro& again = DownLoadWebListPro();
    EXPECT_EQ(again.Label5->Caption(), QStringLiteral("没有开始升级"));
    EXPECT_EQ(again.Command1->Caption(), QStringLiteral("开始升级"));
}

TEST_F(UpdateTest, VersionCheckDuringARunLeavesItRunning)
{
    // Our own version equals the served one, so the check should report that the program is up to
    // date.
    webcmd::OwnVersion() = {5, 4, 1260};
    server.route("/quorvella/vertion.txt", Response::Fixed("5.4.1260"));
    serveAll(channelList("a -> http://x.example/a.mp3\r\n"));
    serve("C2movie.txt", dripping(60000));
    QStringList told;
    // Every 5 ms, clicks OK on any visible message box and records its text, so a modal box cannot
    // hold up the run.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        CMsgBoxForm* box = FormIfLoaded<CMsgBoxForm>();
        if (!box || !box->isVisible()) return;
        told << box->Label1->Caption();
        box->Command1->click();
    });
    closer.start(5);
    bool checked = false;
    auto* poll = new QTimer(w);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        // Waits until step 2 has received bytes, then runs the version-check menu in the middle of
        // that download.
        if (w->Label5->Caption() != QStringLiteral("正在下载网络电影清单文件...") || w->ProgressBar1->Value() <= 0) return;
        poll->stop();
        testenv::Choose(r.menu查看最新版本);
        checked = true;
    });
    poll->start(2);

    w->Command1->click();

    EXPECT_TRUE(checked);
    // Exactly one message box appeared, and it was the up-to-date notice.
    EXPECT_EQ(told, QStringList{QStringLiteral("目前您的软件已经是最新版本！")});
    ASSERT_TRUE(FormLoaded<CDownLoadWebListPro>());
    EXPECT_EQ(w->Label5->Caption(), QStringLiteral("全部内容升级完毕！"));
    // The run went on to the end: the movie list arrived whole, all 60000 bytes.
    EXPECT_EQ(read("C2movie.dat"), testhttp::Pattern(60000));
}

TEST_F(UpdateTest, ReplacementThatCannotBeMadeKeepsTheOldFile)
{
    // A folder where the list should be: neither backup nor rename can work.
    testenv::WriteFile(file("C2Tv.dat/inside.txt"), "x");
    serveAll(channelList("a -> http://x.example/a.mp3\r\n"));
    w->Command1->click();
    // The TV step fails but the run goes on to the movie step.
    EXPECT_TRUE(steps.contains(QStringLiteral("下载网络电视清单文件失败。")));
    EXPECT_TRUE(steps.contains(QStringLiteral("下载网络电影清单文件完毕。")));
    EXPECT_TRUE(QFileInfo(file("C2Tv.dat")).isDir());
    EXPECT_EQ(read("C2Tv.dat/inside.txt"), QByteArray("x"));
    // The failed replacement leaves no backup behind.
    EXPECT_FALSE(QFileInfo::exists(file("C2Tv.dat.BAK1")));
    // Only that one step is counted as failed.
    EXPECT_EQ(w->Label5->Caption(), QStringLiteral("升级完毕，有1项内容没有下载成功！"));
    EXPECT_EQ(w->Label6->Caption(), QStringLiteral("升级失败！"));

    // Once the list can be put in place, another try brings everything.
    QDir(file("C2Tv.dat")).removeRecursively();
    // The button still offers a new start after the failure, so this click runs the whole update
    // again.
    w->Command1->click();
    EXPECT_EQ(read("C2Tv.dat"), QByteArray("a -> http://x.example/a.mp3\r\n"));
    EXPECT_EQ(w->Label5->Caption(), QStringLiteral("全部内容升级完毕！"));
    EXPECT_EQ(w->Label6->Caption(), QStringLiteral("升级成功！"));
    EXPECT_EQ(w->Command1->Caption(), QStringLiteral("完成"));
}

TEST_F(UpdateTest, TransferStatesShowAsTheUpdateWindowWordsThem)
{
    // Transfer states 1 to 12 and the Label6 text each one produces.
    const std::pair<int, const char*> table[] = {
        {1, " 查询主机的 IP ..."}, {2, " 已经查到主机的 IP!"}, {3, " 连接中 ..."}, {4, " 连接成功!"},
        {5, " 请求传送数据 ..."},   {6, " 请求成功!"},          {7, " 正在等候回应 ..."}, {8, " 数据接收中 ..."},
        {9, " 脱机中 ..."},         {10, " 脱机成功!"},         {11, " 发生错误!"},       {12, " 接收完毕!"},
    };
    for (const auto& [state, text] : table) {
        w->Inet1_StateChanged(state);
        EXPECT_EQ(w->Label6->Caption(), QString::fromUtf8(text)) << state;
    }
    // States 0 and 13 are outside the table and leave the caption set by state 12 unchanged.
    w->Inet1_StateChanged(0);
    w->Inet1_StateChanged(13);
    EXPECT_EQ(w->Label6->Caption(), QStringLiteral(" 接收完毕!"));
}
