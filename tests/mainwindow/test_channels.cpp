/*
 * Tests reading programme lists into Combo2 via 加载节目表到Combo2, choosing a kind in Combo3 to load
 * its file, and playing the chosen programme. Each list is written under ProgramFolder() with CRLF
 * line ends, and each test first clears ChannelTable, Combo2, its tooltip and Label5, since real()
 * is one shared window. A line is split at its first "->" into name and address, both trimmed of
 * blanks, and lines missing either are dropped. Playing is observed through Label5's
 * CaptionChanged signal, which records every text set, not only the last.
 */
#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"

#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Appends CRLF after each line, the line ends of lists written on Windows; an empty list gives
// empty bytes.
QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines) out += l.toUtf8() + "\r\n";
    return out;
}

// Copies every entry of the combo, in order.
QStringList comboItems(const VbComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->ListCount(); ++i) out << c->List(i);
    return out;
}

class Channels : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        r = &real();
        // real() is shared across tests, so its table and combo are emptied here.
        r->ChannelTable.clear();
        r->Combo2->Clear();
        r->Combo2->setToolTipText(QString());
        // A marker caption lets tests see whether loading touched Label5.
        r->Label5->setCaption(QStringLiteral("-"));
    }
    QString channelFile(const QString& name, const QStringList& lines)
    {
        // Returns the path written, for handing to the loader.
        return testenv::WriteFile(ProgramFolder() + u'/' + name, crlf(lines));
    }
    CReal* r = nullptr;
};

} // namespace

TEST_F(Channels, ReaderTakesNameAndAddressAroundTheFirstArrow)
{
    const QString f = channelFile("list.dat", {
        "中央一台 -> mms://live.example/cctv1",
        "a line without the separator",
        " -> http://nameless.example/x.rm",
        "no address ->   ",
        "",
        "   spaced name   ->   rtsp://h.example/a.rm   ",
        "two -> http://a.example/x->y.asx",
        "tight->pnm://t.example/t.ra",
        "\t->\t",
    });
    r->加载节目表到Combo2(f);

    // Five of nine lines survive: the one without an arrow, the nameless one, the one whose
    // address is only blanks and the empty line are dropped.
    EXPECT_EQ(comboItems(r->Combo2),
              (QStringList{QStringLiteral("中央一台"), "spaced name", "two", "tight", "\t"}));
    ASSERT_EQ(r->ChannelTable.size(), 5);
    EXPECT_EQ(r->ChannelTable[0].address, QStringLiteral("mms://live.example/cctv1"));
    EXPECT_EQ(r->ChannelTable[1].name2, QStringLiteral("spaced name"));
    EXPECT_EQ(r->ChannelTable[1].address, QStringLiteral("rtsp://h.example/a.rm"));
    // Only the first arrow splits, so a later "->" stays in the address.
    EXPECT_EQ(r->ChannelTable[2].address, QStringLiteral("http://a.example/x->y.asx"));
    EXPECT_EQ(r->ChannelTable[3].address, QStringLiteral("pnm://t.example/t.ra"));
    // Only blanks are trimmed: a tab is a name and an address.
    EXPECT_EQ(r->ChannelTable[4].address, QStringLiteral("\t"));

    // The first programme is chosen at once.
    EXPECT_EQ(r->Combo2->ListIndex(), 0);
    // Choosing fills the tooltip as position/count:name, here 1/5.
    EXPECT_EQ(r->Combo2->ToolTipText(), QStringLiteral("1/5:中央一台"));
    EXPECT_EQ(r->Label5->Caption(), QStringLiteral("位置:中央一台 => 中央一台"));
}

TEST_F(Channels, ThreeLinesGiveOneProgramme)
{
    // Of three lines only the first has both a name and an address.
    r->加载节目表到Combo2(channelFile("three.dat", {"Radio -> http://r.example/live.ra", "no separator", "-> http://x"}));
    EXPECT_EQ(comboItems(r->Combo2), QStringList{"Radio"});
    EXPECT_EQ(r->Combo2->ToolTipText(), QStringLiteral("1/1:Radio"));
}

TEST_F(Channels, ChoosingAProgrammeShowsItsPositionAndName)
{
    QStringList lines;
    for (int i = 1; i <= 25; ++i) lines << QStringLiteral("节目%1 -> http://tv.example/%1.asf").arg(i);
    r->加载节目表到Combo2(channelFile("C2movie.dat", lines));
    ASSERT_EQ(r->Combo2->ListCount(), 25);

    // Index 2 is the third item, so the tooltip reads 3/25.
    r->Combo2->setListIndex(2);
    EXPECT_EQ(r->Combo2->ToolTipText(), QStringLiteral("3/25:节目3"));
    EXPECT_EQ(r->Label5->Caption(), QStringLiteral("位置:节目3 => 节目3"));
}

TEST_F(Channels, ListsFromWindowsInGb18030AreRead)
{
    // The file is GB18030, not UTF-8; reading it must still give the Chinese names.
    QStringEncoder gb("GB18030");
    const QByteArray bytes = QByteArray(gb.encode(QStringLiteral("凤凰卫视 -> mms://a.example/b\r\n体育 -> rtsp://c.example/d.rm\r\n")));
    r->加载节目表到Combo2(testenv::WriteFile(ProgramFolder() + "/gb.dat", bytes));
    EXPECT_EQ(comboItems(r->Combo2), (QStringList{QStringLiteral("凤凰卫视"), QStringLiteral("体育")}));
}

TEST_F(Channels, AMissingOrEmptyListLeavesTheComboEmptyAndTheOldTable)
{
    r->加载节目表到Combo2(channelFile("good.dat", {"A -> http://a.example/a.rm", "B -> http://a.example/b.rm"}));
    ASSERT_EQ(r->ChannelTable.size(), 2);
    r->Label5->setCaption(QStringLiteral("before"));

    // A missing file empties the combo and tooltip but keeps ChannelTable and Label5 as they were.
    r->加载节目表到Combo2(ProgramFolder() + "/missing.dat");
    EXPECT_EQ(r->Combo2->ListCount(), 0);
    EXPECT_EQ(r->Combo2->ToolTipText(), QString());
    EXPECT_EQ(r->Label5->Caption(), QStringLiteral("before"));
    EXPECT_EQ(r->ChannelTable.size(), 2);

    // A file with no valid line is handled like a missing one.
    r->加载节目表到Combo2(channelFile("bad.dat", {"nothing here", "", " -> "}));
    EXPECT_EQ(r->Combo2->ListCount(), 0);
    EXPECT_EQ(r->ChannelTable.size(), 2);

    // A shorter list replaces the table whole.
    r->加载节目表到Combo2(channelFile("one.dat", {"C -> http://a.example/c.rm"}));
    ASSERT_EQ(r->ChannelTable.size(), 1);
    EXPECT_EQ(r->ChannelTable[0].name, QStringLiteral("C"));
}

TEST_F(Channels, KindsLoadTheirFilesWhateverTheLetterCase)
{
    // The updater writes the television list as C2tv.dat.
    channelFile("C2tv.dat", {"TV1 -> mms://tv.example/1"});
    // Mixed letter case in name and extension still finds the MIDI kind's file.
    channelFile("c2MIDI.DAT", {"Midi1 -> http://m.example/1.mid", "Midi2 -> http://m.example/2.mid"});

    r->加载多媒体频道到Combo3();
    EXPECT_EQ(comboItems(r->Combo3),
              (QStringList{QStringLiteral("电视频道"), QStringLiteral("电影频道"), QStringLiteral("MP3 频道"),
                           QStringLiteral("MIDI频道"), QStringLiteral("图片频道"), QStringLiteral("电台频道"),
                           QStringLiteral("MTV 频道"), QStringLiteral("英语频道")}));
    // Index 0 is chosen at once, which loads the television list.
    EXPECT_EQ(r->Combo3->ListIndex(), 0);
    EXPECT_EQ(comboItems(r->Combo2), QStringList{"TV1"});

    r->Combo3->setListIndex(3);
    EXPECT_EQ(comboItems(r->Combo2), (QStringList{"Midi1", "Midi2"}));

    r->Combo3->setListIndex(1);  // no film list yet
    EXPECT_EQ(r->Combo2->ListCount(), 0);

    r->Combo3->setListIndex(-1);  // nothing chosen: nothing loads
    EXPECT_EQ(r->Combo2->ListCount(), 0);
}

TEST_F(Channels, PlayingShowsTheConnectionOrThatNoPlayerTakesIt)
{
    // A CD track is made current so the end can check that playing a programme leaves it.
    core::PS().CurrentPlayerKind = core::PK_CD;
    core::PS().CurrentIndex = 4;
    core::PS().CurrentPath = QStringLiteral("D:\\Track02.cda");

    // Encoded addresses are stored with every character two lower, behind a
    // prefix, with one character more at the end.
    QString encoded = QStringLiteral("odj://hya:");
    for (const QChar c : QStringLiteral("rtsp://s.example/enc.rm")) encoded += QChar(c.unicode() - 2);
    encoded += u'#';

    // A media address shows its last path part then /P; a page name shows P/ then the part; the
    // encoded address, blanks trimmed, is decoded and shows enc.rm with protocol rtsp.
    const struct { QString address; QString status; QString protocol; } cases[] = {
        {"rtsp://s.example/live/news.rm", QStringLiteral("正在连接：news.rm/P"), "rtsp"},
        {"mms://s.example/live", QStringLiteral("正在连接：live/P"), "mms"},
        {"http://s.example/clip.mp3", QStringLiteral("正在连接：clip.mp3/P"), "http"},
        {"http://s.example/page.html", QStringLiteral("无法识别：P/page.html"), "http"},
        {"  " + encoded + "  ", QStringLiteral("正在连接：enc.rm/P"), "rtsp"},
    };
    // The player windows write their own texts once they have the address.
    QStringList seen;
    QObject recorder;
    // recorder owns the connection, so it ends when recorder leaves scope.
    QObject::connect(r->Label5, &VbLabel::CaptionChanged, &recorder, [&seen](const QString& t) { seen << t; });
    for (const auto& c : cases) {
        r->加载节目表到Combo2(channelFile("play.dat", {"P -> " + c.address}));
        seen.clear();
        testenv::Choose(r->Menu_自动选择格式播放);
        // On failure the message lists every caption seen.
        EXPECT_TRUE(seen.contains(c.status)) << c.address.toStdString() << " " << seen.join(" | ").toStdString();
        EXPECT_EQ(core::PS().CurrentProtocol, c.protocol) << c.address.toStdString();
    }
    // Playing a programme leaves the play list's current item alone.
    EXPECT_EQ(core::PS().CurrentPlayerKind, core::PK_CD);
    EXPECT_EQ(core::PS().CurrentIndex, 4);
    EXPECT_EQ(core::PS().CurrentPath, QStringLiteral("D:\\Track02.cda"));
}

TEST_F(Channels, NothingToPlayDoesNothing)
{
    r->Label5->setCaption(QStringLiteral("unchanged"));
    // With nothing loaded, every play path returns without touching Label5.
    testenv::Choose(r->Menu_自动选择格式播放);
    r->CallAutoFormatPlay();
    r->PlayChannelInReal();
    r->PlayChannelInWmp();
    EXPECT_EQ(r->Label5->Caption(), QStringLiteral("unchanged"));
}

TEST_F(Channels, FixedPlayersTakeTheAddressAsStored)
{
    // The address ends in .html, which auto play does not recognise; the fixed players take it
    // anyway and show the name and last part run together.
    r->加载节目表到Combo2(channelFile("fixed.dat", {"Q -> http://s.example/x.html"}));
    QStringList seen;
    QObject recorder;
    QObject::connect(r->Label5, &VbLabel::CaptionChanged, &recorder, [&seen](const QString& t) { seen << t; });
    r->PlayChannelInReal();
    EXPECT_TRUE(seen.contains(QStringLiteral("正在连接：Qx.html")));
    seen.clear();
    r->PlayChannelInWmp();
    EXPECT_TRUE(seen.contains(QStringLiteral("正在连接：Qx.html")));
}
