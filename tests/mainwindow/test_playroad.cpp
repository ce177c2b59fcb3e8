// The play road with real playback on the test sound server: an entry
// played from the list is heard, continuous play goes on through missing
// files to the end of the list, repeat replays, video shows its window and
// sound keeps it hidden, file:// entries play, a web page becomes its links,
// and a window that hands over to the other player from its own timer goes
// safely.
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/players/audiopath.h"
#include "tests/support/httpserver.h"
#include "tests/support/sinkrecorder.h"
#include "tests/support/tlscert.h"
#include "tests/support/userinput.h"

#include "players/cpvslider.h"
#include "players/realplayercontrol.h"

#include <QFile>
#include <QFileInfo>

using namespace platform;
using core::PS;

TEST_F(PlayRoadSound, AnEntryOfAThreeEntryListIsHeard)
{
    fill({fixture("tone440.wav"), fixture("tone660.wav"), fixture("tone880.wav")});
    playFrom(1);
    EXPECT_EQ(r.Label5->Caption(), wmaText(1, 3));
    EXPECT_EQ(r.Label_SongNum->Caption(), QStringLiteral("1"));
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_WMA);
    EXPECT_EQ(PS().CurrentPath, fixture("tone440.wav"));
    ASSERT_TRUE(FormLoaded<CForm_MMPlayer>());
    EXPECT_TRUE(hears(440)) << "no 440 Hz tone on the monitor";
    EXPECT_LT(rec.lastToneLevel(0, 660, 200), 0.01);
    // The window reports its state and position back, and stays hidden for sound.
    EXPECT_TRUE(testenv::WaitFor([&] { return r.HScroll1->Max() == 3 && r.Label_SongLeng->Caption() == "00:00:03"; }));
    EXPECT_EQ(PS().CurrentPlayState, core::PS_PLAYING);
    EXPECT_EQ(r.Label12->Caption(), QStringLiteral(">"));
    EXPECT_EQ(r.Menu_Pause->Caption(), QStringLiteral("暂停播放(Pause)"));
    EXPECT_FALSE(Form_MMPlayer().isVisible());
}

TEST_F(PlayRoadSound, ContinuousPlayGoesThroughMissingFilesToTheEndOfTheList)
{
    fill({tree + "/gone1.wav", fixture("tone440.wav"), tree + "/gone2.wav", fixture("tone880.wav")});
    continuousOn();
    playFrom(1);
    EXPECT_EQ(PS().CurrentIndex, 2);
    EXPECT_EQ(seen.first(), missingText("gone1.wav"));
    EXPECT_EQ(seen.last(), wmaText(2, 4));
    EXPECT_TRUE(seen.contains(QStringLiteral("重加载：tone440.wav 1次")));
    EXPECT_TRUE(hears(440));

    // At its end the next playable entry follows.
    ASSERT_TRUE(testenv::WaitFor([] { return PS().CurrentIndex == 4; }));
    EXPECT_TRUE(seen.contains(missingText("gone2.wav")));
    EXPECT_TRUE(seen.contains(wmaText(4, 4)));
    EXPECT_TRUE(hears(880));
    EXPECT_TRUE(silentAt(440)) << "the item before still sounds";

    ASSERT_TRUE(testenv::WaitFor([&] { return seen.contains(QStringLiteral("所有文件播放完毕！")); }));
    EXPECT_EQ(PS().CurrentIndex, 4);
    EXPECT_TRUE(FormLoaded<CfrmMultCDdrives>());
    EXPECT_FALSE(frmMultCDdrives().isVisible());
}

namespace {

// Files in a list that no player can decode, made in `dir`, each with a word
// of the reason the status line gives for it.
struct BrokenFile {
    QString path;
    QString reason;
};
QList<BrokenFile> brokenFiles(const QString& dir)
{
    // A MIDI file cut short: its header and track heading are whole, but
    // the track ends before the length it announces.
    const QByteArray tune = testenv::ReadFile(testenv::Fixture("tune.mid"));
    return {
        {testenv::WriteFile(dir + "/words.mp3", "no sound in here, only words\r\n"), QStringLiteral("无法识别")},
        {testenv::WriteFile(dir + "/notes.txt", "shopping: bread, milk\r\n"), QStringLiteral("无法识别")},
        {testenv::WriteFile(dir + "/cut.mid", tune.left(tune.size() * 2 / 3)), QStringLiteral("不是有效的MIDI文件")},
        {testenv::WriteFile(dir + "/noise.wav", QByteArray(4096, '\x5a')), QStringLiteral("无法")},
    };
}

QString couldNotPlay(const QString& path) { return QStringLiteral("无法加载:") + QFileInfo(path).fileName() + u'，'; }

} // namespace

TEST_F(PlayRoadSound, AFileThatCannotBeDecodedSaysWhyAndPlaybackStops)
{
    for (const BrokenFile& b : brokenFiles(tree)) {
        SCOPED_TRACE(b.path.toStdString());
        fill({b.path, fixture("tone440.wav")});
        playFrom(1);
        const auto told = [&] { return r.Label5->Caption().startsWith(couldNotPlay(b.path)); };
        ASSERT_TRUE(testenv::WaitFor(told)) << seen.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(r.Label5->Caption().contains(b.reason)) << r.Label5->Caption().toStdString();
        // The text stays, and nothing else plays.
        EXPECT_FALSE(testenv::WaitFor([&] { return !told(); }, 1000)) << r.Label5->Caption().toStdString();
        EXPECT_EQ(PS().CurrentIndex, 1);
        EXPECT_EQ(PS().CurrentPlayState, core::PS_STOPPED);
        EXPECT_FALSE(hears(440, 500));
        unloadPlayers();
    }
}

// Why a file could not be played is said in the interface's language:
// libmpv's and the MIDI reader's words in Chinese while the interface is
// Chinese, as they came while it is English.
TEST_F(PlayRoadSound, TheReasonComesInTheInterfacesLanguage)
{
    QByteArray badHeader = testenv::ReadFile(testenv::Fixture("tune.mid"));
    badHeader[9] = 7;  // format 7: there are three
    const struct {
        QString path;
        const char* chinese;
        const char* english;
    } cases[] = {
        {testenv::WriteFile(tree + "/words.mp3", "no sound in here, only words\r\n"), "无法识别的文件格式",
         "unrecognized file format"},
        {testenv::WriteFile(tree + "/header.mid", badHeader), "不是有效的MIDI文件：文件头已损坏", "damaged MIDI header"},
    };
    for (const bool english : {false, true}) {
        testenv::Choose(english ? r.Menu_English : r.Menu_Chinese);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.path.toStdString());
            fill({c.path});
            playFrom(1);
            const QString told = couldNotPlay(c.path) + QString::fromUtf8(english ? c.english : c.chinese);
            EXPECT_TRUE(testenv::WaitFor([&] { return seen.contains(told); }))
                << seen.join(QStringLiteral(" | ")).toStdString();
            unloadPlayers();
        }
    }
    testenv::Choose(r.Menu_Chinese);
}

TEST_F(PlayRoadSound, ContinuousPlayPassesOverFilesThatCannotBeDecoded)
{
    QStringList list;
    const QList<BrokenFile> broken = brokenFiles(tree);
    for (const BrokenFile& b : broken) list << b.path;
    fill(list << fixture("tone880.wav"));
    continuousOn();
    playFrom(1);
    ASSERT_TRUE(testenv::WaitFor([&] { return PS().CurrentIndex == list.size(); }))
        << seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(hears(880));
    for (const BrokenFile& b : broken) {
        const auto it = std::find_if(seen.begin(), seen.end(),
                                     [&](const QString& t) { return t.startsWith(couldNotPlay(b.path)); });
        ASSERT_NE(it, seen.end()) << b.path.toStdString() << ": " << seen.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(it->contains(b.reason)) << it->toStdString();
    }
    EXPECT_TRUE(seen.contains(wmaText(list.size(), list.size())));
}

TEST_F(PlayRoadSound, RepeatReplaysTheSameEntry)
{
    fill({fixture("tone660.wav"), fixture("tone880.wav")});
    testenv::Choose(r.Menu_RePlay);
    continuousOn();  // repeat goes first
    playFrom(1);
    ASSERT_TRUE(FormLoaded<CForm_MMPlayer>());
    players::MediaPlayerControl* player = Form_MMPlayer().MPlayer1;
    ASSERT_TRUE(hears(660));
    // The first playing tells of its stream from the event loop, after the
    // play routine has returned: the streams counted are those that start
    // once it is well under way.
    ASSERT_TRUE(testenv::WaitFor([&] { return player->MPCurrentPosition() >= 2.0; }));
    int starts = 0;
    int indexAtStart = -1;
    QObject counter;
    QObject::connect(player, &players::MediaPlayerControl::MPNewStream, &counter, [&] {
        ++starts;
        indexAtStart = PS().CurrentIndex;
    });
    ASSERT_TRUE(testenv::WaitFor([&] { return starts >= 1; })) << "the entry is not played again";
    EXPECT_EQ(indexAtStart, 1);
    EXPECT_EQ(PS().CurrentIndex, 1);
    // Well into the second playing the same tone sounds, and the next
    // entry's never did: not at the restart, nor in the last stretch.
    ASSERT_TRUE(testenv::WaitFor([&] { return player->MPCurrentPosition() >= 0.5 && player->MPCurrentPosition() < 2.0; }));
    EXPECT_TRUE(hears(660));
    EXPECT_LT(rec.lastToneLevel(0, 880, 400), 0.01);
    EXPECT_EQ(rec.toneSpan(0, 880, 0, 0.03).first, -1) << "the next entry sounds for a moment";
    EXPECT_FALSE(seen.contains(wmaText(2, 2)));
}

TEST_F(PlayRoadSound, VideoShowsTheWindowAndSoundKeepsItHidden)
{
    const QString capitals = tree + QStringLiteral("/CLIP.MPG");
    ASSERT_TRUE(QFile::copy(fixture("clip.mpg"), capitals));
    fill({fixture("clip.avi"), fixture("tone440.wma"), capitals});
    for (int i : {1, 3}) {
        playFrom(i);
        EXPECT_EQ(r.Label5->Caption(), wmaText(i, 3));
        EXPECT_TRUE(testenv::WaitFor([] { return Form_MMPlayer().isVisible(); })) << i;
    }
    playFrom(2);
    EXPECT_FALSE(Form_MMPlayer().isVisible());
    EXPECT_TRUE(hears(440));
    EXPECT_FALSE(Form_MMPlayer().isVisible());
}

TEST_F(PlayRoadSound, AFileAddressPlaysTheFileItNames)
{
    const QString url = QStringLiteral("file://") + fixture("tone660.wav");
    fill({url});
    playFrom(1);
    EXPECT_EQ(r.Label5->Caption(), wmaText(1, 1));
    EXPECT_EQ(PS().CurrentPath, url);
    EXPECT_EQ(Form_MMPlayer().MPlayer1->MPFileName(), fixture("tone660.wav"));
    EXPECT_TRUE(hears(660));
}

TEST_F(PlayRoadSound, AWebPageIsReplacedByItsThreeMediaLinks)
{
    testhttp::Server server;
    const char* tones[] = {"tone440.wav", "tone660.wav", "tone880.wav"};
    QStringList links;
    for (const char* t : tones) {
        const QString path = QStringLiteral("/media/") + QString::fromLatin1(t);
        server.route(path, testhttp::Response::Fixed(testenv::ReadFile(fixture(t)), "audio/wav"));
        links << server.url(path);
    }
    QByteArray page = "<html><body><h1>Tones</h1>\r\n";
    for (const QString& l : links) page += "<p><a href=\"" + l.toUtf8() + "\">" + l.toUtf8() + "</a></p>\r\n";
    page += "<a href=\"http://127.0.0.1/about.html\">about</a></body></html>\r\n";
    server.route("/tones.htm", testhttp::Response::Fixed(page));

    fill({tree + "/before.wav", server.url("/tones.htm"), tree + "/after.wav"});
    playFrom(2);
    EXPECT_EQ(r.List1->Items(),
              (QStringList{links[2], links[1], links[0], tree + "/before.wav", tree + "/after.wav"}));
    EXPECT_EQ(r.List3->Items().mid(0, 3), (QStringList{"tone880.wav", "tone660.wav", "tone440.wav"}));
    EXPECT_EQ(PS().CurrentIndex, 1);
    EXPECT_TRUE(PS().ContinuousPlay);
    EXPECT_EQ(r.Label5->Caption(), wmaText(1, 5));
    EXPECT_TRUE(hears(880)) << "the first link (the last on the page) is not heard";
}

TEST_F(PlayRoadSound, AnHttpsPageBecomesItsLinksAndItsHttpsLinkIsHeard)
{
    REQUIRE_TLS();
    testhttp::Server tls(testtls::Trusted());
    testhttp::Server plain;
    tls.route("/media/tone660.mp3", testhttp::Response::Fixed(testenv::ReadFile(fixture("tone660.mp3")), "audio/mpeg"));
    plain.route("/media/tone440.wav", testhttp::Response::Fixed(testenv::ReadFile(fixture("tone440.wav")), "audio/wav"));
    const QString httpsLink = tls.url("/media/tone660.mp3");
    const QString httpLink = plain.url("/media/tone440.wav");
    const QByteArray page = "<html><body>\r\n<a href=\"" + httpsLink.toUtf8() + "\">660</a>\r\n<a href=\""
                          + httpLink.toUtf8() + "\">440</a>\r\n<a href=\"media/tone880.wav\">relative</a>\r\n"
                          + "<a href=\"" + httpsLink.toUpper().toUtf8() + "\">again</a>\r\n</body></html>\r\n";
    tls.route("/tones.htm", testhttp::Response::Fixed(page));

    fill({tls.url("/tones.htm")});
    playFrom(1);
    // The harvest found the http link, then the https link; each went to the
    // top, so the https link plays first.
    EXPECT_EQ(r.List1->Items(), (QStringList{httpsLink, httpLink}));
    EXPECT_EQ(PS().CurrentPath, httpsLink);
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_REAL);
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("Real正在播放第：1 首/总共2首"));
    EXPECT_TRUE(hears(660)) << "the https item is not heard";
}

TEST_F(PlayRoadSound, AnHttpsItemWhoseCertificateNobodyTrustsIsNotPlayed)
{
    REQUIRE_TLS();
    testhttp::Server stranger(testtls::Untrusted());
    stranger.route("/media/tone660.mp3",
                   testhttp::Response::Fixed(testenv::ReadFile(fixture("tone660.mp3")), "audio/mpeg"));
    fill({stranger.url("/media/tone660.mp3")});
    playFrom(1);
    EXPECT_TRUE(TestFileNumber().Label1->Caption().startsWith(QStringLiteral("下载出错！")))
        << TestFileNumber().Label1->Caption().toStdString();
    auto failureShown = [&] {
        for (const QString& t : seen)
            if (t.startsWith(QStringLiteral("出错信息："))) return true;
        return false;
    };
    EXPECT_TRUE(testenv::WaitFor(failureShown)) << seen.join(QStringLiteral(" | ")).toStdString();
    EXPECT_FALSE(hears(660, 1500));
    EXPECT_EQ(stranger.requestCount(), 0);
}

TEST_F(PlayRoadSound, AWindowThatHandsOverFromItsOwnTimerGoesAfterwards)
{
    // The end of the Windows Media item starts a RealPlayer item, which
    // unloads the Windows Media window while its timer tick still runs.
    fill({fixture("tone440.wav"), fixture("tone660.mp3")});
    continuousOn();
    playFrom(1);
    QPointer<CForm_MMPlayer> mm = &Form_MMPlayer();
    ASSERT_TRUE(testenv::WaitFor([] { return FormLoaded<CRealVideo>(); }));
    EXPECT_FALSE(FormLoaded<CForm_MMPlayer>());
    EXPECT_TRUE(seen.contains(QStringLiteral("Real正在播放第：2 首/总共2首")));
    EXPECT_EQ(PS().CurrentPlayerKind, core::PK_REAL);
    EXPECT_TRUE(hears(660));
    EXPECT_TRUE(silentAt(440)) << "the item before still sounds";
    // Destroyed once control is back in the event loop.
    EXPECT_TRUE(testenv::WaitFor([&] { return mm.isNull(); }));
}

// ---------------------------------------------------------------- items heard to their end

namespace {

double ms(int64_t frames) { return testenv::SinkRecorder::FramesToMs(frames); }

struct EndCase {
    const char* type;
    const char* kind;     // the player the play routine chooses
    double waitMs;        // what the player waits between items on purpose
    testenv::AudioPath path = testenv::AudioPath::Light;  // for plain audio files, the engine's path
};

class ItemEnds : public PlayRoadSound, public ::testing::WithParamInterface<EndCase> {
protected:
    void SetUp() override
    {
        testenv::UseAudioPath(GetParam().path);
        PlayRoadSound::SetUp();
    }
    void TearDown() override
    {
        PlayRoadSound::TearDown();
        testenv::UseAudioPath(testenv::AudioPath::Light);
    }
};

} // namespace

// Two items in continuous play, each closed by a 60 ms marker tone: the
// first item's marker is heard whole, the second item follows it after no
// more than the player's own wait and a short opening, on the engine's path
// asked for.
TEST_P(ItemEnds, EveryItemIsHeardToItsLastSample)
{
    const EndCase& c = GetParam();
    fill({fixture((std::string("marka.") + c.type).c_str()), fixture((std::string("markb.") + c.type).c_str())});
    continuousOn();
    const int64_t start = rec.frames();
    playFrom(1);
    EXPECT_EQ(PS().CurrentPlayerKind, QString::fromUtf8(c.kind));
    ASSERT_TRUE(testenv::WaitFor([] { return PS().CurrentIndex == 2; }));
    ASSERT_TRUE(hears(660));
    if (std::string(c.type) != "rm") {
        const bool real = PS().CurrentPlayerKind == core::PK_REAL;
        EXPECT_TRUE(testenv::PlaysOn(real ? RealVideo().RealAudio1->engine() : Form_MMPlayer().MPlayer1->engine(), c.path));
    }
    // The second item's own marker, then a moment of silence after it.
    ASSERT_TRUE(testenv::WaitFor([&] { return rec.toneSpan(0, 2640, start).last >= 0; }));
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.toneSpan(0, 2640, start).last, 300));

    const testenv::ToneSpan first = rec.toneSpan(0, 440, start);
    const testenv::ToneSpan marker = rec.toneSpan(0, 1760, start);
    const testenv::ToneSpan next = rec.toneSpan(0, 660, std::max<int64_t>(marker.last, start));
    ASSERT_GE(first.first, 0);
    ASSERT_GE(marker.first, 0) << "the first item's end is never heard";
    ASSERT_GE(next.first, 0);
    EXPECT_GE(ms(marker.last - marker.first), 50.0) << "the first item's last moments are cut";
    EXPECT_GT(next.first, marker.last);
    // The gap itself is measured by a benchmark (a loaded sanitizer build
    // opens the next item in a quarter of a second); this catches a stall,
    // such as waiting for a tick or a time-out.
    EXPECT_LT(ms(next.first - marker.last), c.waitMs + 1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    PlayRoad, ItemEnds,
    ::testing::Values(EndCase{"wav", "WMA播放器", 0}, EndCase{"wav", "WMA播放器", 0, testenv::AudioPath::Mpv},
                      EndCase{"wma", "WMA播放器", 0}, EndCase{"wma", "WMA播放器", 0, testenv::AudioPath::Mpv},
                      EndCase{"mp3", "Real播放器", 300}, EndCase{"mp3", "Real播放器", 300, testenv::AudioPath::Mpv},
                      EndCase{"m4a", "Real播放器", 300}, EndCase{"m4a", "Real播放器", 300, testenv::AudioPath::Mpv},
                      EndCase{"rm", "Real播放器", 300}),
    [](const ::testing::TestParamInfo<EndCase>& i) {
        return std::string(i.param.type) + (i.param.path == testenv::AudioPath::Mpv ? "_Libmpv" : "");
    });
