// The VCD cutter, through its window: byte-exact clips, what it refuses, an
// old target replaced whole or kept whole, the range taken from the play
// position, and a clip cut from the middle of a VCD film that plays.
#include "tests/players/playertest.h"
#include "tests/support/permissionbits.h"
#include "tests/support/userinput.h"

#include "mainwindow/real.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/uilanguage.h"
#include "platform/vbinputs.h"
#include "players/cutvcd.h"
#include "players/form_cutvcd.h"
#include "players/form_mmplayer.h"
#include "players/mediaplayercontrol.h"

#include <QAbstractButton>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeView>
#include <QtEndian>
#include <memory>
#include <sys/resource.h>

using namespace platform;

namespace {

const QString kDone = QStringLiteral("提示信息:文件截取操作已经圆满完成!");
const QString kRefused = QStringLiteral("提示信息:");
const QString kFillIn = QStringLiteral("请依次输入正确的信息,不要有所遗漏!");
const QString kTooShort = QStringLiteral("截取的文件长度不能小于1兆字节!");

// Bytes that differ from their neighbours, so a shifted copy shows.
QByteArray pattern(qsizetype n)
{
    // Qt::Uninitialized leaves the bytes unset, which is fine only because the loop below writes
    // every one of them.
    QByteArray b(n, Qt::Uninitialized);
    // The i*7 term alone repeats every 256 bytes; the i>>11 term adds one every 2048 bytes, so the
    // sequence has no 256-byte period: byte 0 is 0 and byte 1 is 7, but byte 2048 is (14336 + 1) &
    // 0xFF = 1, not 0.
    for (qsizetype i = 0; i < n; ++i) b[i] = char((i * 7 + (i >> 11)) & 0xFF);
    return b;
}

// Each test gets a fresh home, its own empty directory and a list of every message box prompt, so
// a test can check what it left behind and what it said.
class Cutter : public ::testing::Test {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        // The static counter gives every test in the process a new directory (cut1, cut2, …), so
        // files from an earlier test never show up in othersIn.
        dir = testenv::Root() + QStringLiteral("/cut%1").arg(++count_);
        QDir().mkpath(dir);
        // Each box is recorded and answered at once with vbOK, so no box waits for a user and the
        // tests can count them.
        SetMsgBoxHandler([this](const QString& prompt, int, const QString&) {
            boxes << prompt;
            return vbOK;
        });
    }
    void TearDown() override
    {
        SetMsgBoxHandler(nullptr);
        // Both windows are unloaded so the next test does not inherit their fields, hint line or
        // bar.
        UnloadForm<CForm_CutVCD>();
        UnloadForm<CForm_MMPlayer>();
    }
    QString path(const char* name) const { return dir + u'/' + QString::fromUtf8(name); }
    // Fills the four fields and presses 开始截取; the hint line afterwards.
    QString cut(const QString& source, const QString& start, const QString& length, const QString& target)
    {
        CForm_CutVCD& f = Form_CutVCD();
        f.Text1->setTextVb(source);
        f.Text2->setTextVb(start);
        f.Text3->setTextVb(length);
        f.Text4->setTextVb(target);
        // Command3 is the button that starts the cut; Label7 then holds the hint line that reports
        // its result.
        f.Command3->click();
        return f.Label7->Caption();
    }
    // What a directory holds besides the names given (a temporary file left behind).
    QStringList othersIn(const QStringList& known) const
    {
        // QDir::Hidden is included so that a hidden temporary file left by a failed write is
        // reported too.
        QStringList all = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& k : known) all.removeAll(k);
        return all;
    }

    QString dir;
    QStringList boxes;
    static inline int count_ = 0;
};

} // namespace

TEST_F(Cutter, CopiesTheRangeByteForByte)
{
    // The source is 4,500,001 bytes long, so a cut starting at 4,000,000 finds only 500,001 bytes,
    // and a cut starting at 4,500,001 finds none.
    const QByteArray src = pattern(4'500'001);
    const QString source = testenv::WriteFile(path("film.dat"), src);
    struct Case {
        qint64 start, length;
        QString hint;
        qint64 copied;  // -1: no target written
        int blocks;     // the bar's maximum
        int boxes;
    };
    // The bar counts 2,000,000-byte blocks, rounded up. For example, 2,000,000 bytes is 1 block,
    // 2,000,001 bytes is 2 blocks, and 500,001 bytes is 1 block. A length under one block is
    // refused with the too-short box, while a start at the very end is refused without any box.
    const Case cases[] = {
        {0, 1'999'999, kRefused, -1, 0, 1},  // below one block
        {0, 2'000'000, kDone, 2'000'000, 1, 0},
        {0, 2'000'001, kDone, 2'000'001, 2, 0},  // a second block of one byte
        {123, 2'000'000, kDone, 2'000'000, 1, 0},
        {4'000'000, 2'000'000, kDone, 500'001, 1, 0},  // past the end: what there is
        {4'500'001, 2'000'000, kRefused, -1, 0, 0},    // nothing there
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.length);
        boxes.clear();
        // n grows for every case, refused ones included, so clip1 and clip6 must never appear, and
        // only clip2 to clip5 are allowed at the end.
        const QString target = path("clip") + QString::number(++n) + QStringLiteral(".dat");
        EXPECT_EQ(cut(source, QString::number(c.start), QString::number(c.length), target), c.hint);
        EXPECT_EQ(boxes.size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(boxes.value(0), kTooShort);
        }
        if (c.copied < 0) {
            EXPECT_FALSE(QFile::exists(target));
            continue;
        }
        // The target must equal exactly the bytes of the range, clipped to the source's end, with
        // no shift and no extra tail.
        EXPECT_TRUE(testenv::ReadFile(target) == src.mid(c.start, c.copied));
        EXPECT_EQ(Form_CutVCD().Ba1->Max(), c.blocks);
        // The bar's value equal to its maximum shows that it ends full after a completed cut.
        EXPECT_EQ(Form_CutVCD().Ba1->Value(), c.blocks);
    }
    // The source must stay unchanged after all the cuts, refused ones included.
    EXPECT_TRUE(testenv::ReadFile(source) == src);
    EXPECT_TRUE(othersIn({"film.dat", "clip2.dat", "clip3.dat", "clip4.dat", "clip5.dat"}).isEmpty());
}

TEST_F(Cutter, FieldsMustBeWholeNumbersAndNothingEmpty)
{
    const QString source = testenv::WriteFile(path("film.dat"), pattern(2'500'000));
    const QString target = path("clip.dat");
    struct Case {
        const char* start;
        const char* length;
        const char* target;
    };
    // Every case here is refused with the fill-in hint: an empty field, letters, a negative
    // number, a fraction, exponent notation, an empty target, and a twenty-digit start that is
    // larger than any qint64.
    const Case cases[] = {
        {"", "2000000", "clip.dat"}, {"abc", "2000000", "clip.dat"}, {"-5", "2000000", "clip.dat"},
        {"1.5", "2000000", "clip.dat"}, {"0", "2e6", "clip.dat"}, {"0", "2000000", ""},
        {"99999999999999999999", "2000000", "clip.dat"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cut(source, QString::fromLatin1(c.start), QString::fromLatin1(c.length),
                      *c.target ? path(c.target) : QString()),
                  kFillIn)
            << c.start << " " << c.length;
    }
    // None of the refused cases may create the target.
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(cut(QString(), QStringLiteral("0"), QStringLiteral("2000000"), target), kFillIn);
    // Blanks around a number are accepted, so the refusals above come from the number's form and
    // not from spacing.
    EXPECT_EQ(cut(source, QStringLiteral(" 0 "), QStringLiteral("2000000"), target), kDone) << "blanks around a number";
}

TEST_F(Cutter, NeverWritesOverItsSourceAndKeepsAnOldTargetWhenItFails)
{
    const QByteArray src = pattern(3'000'000);
    const QString source = testenv::WriteFile(path("film.dat"), src);
    // QFile::link makes a symbolic link here, so the next checks test whether the source is
    // recognised through another name.
    ASSERT_TRUE(QFile::link(source, path("link.dat")));
    // A target that is the source itself, the source reached through the link, or the link used as
    // the source must all be refused before any byte is written.
    EXPECT_EQ(cut(source, "0", "2000000", source), kRefused);
    EXPECT_EQ(cut(source, "0", "2000000", path("link.dat")), kRefused) << "the source through a link";
    EXPECT_EQ(cut(path("link.dat"), "0", "2000000", source), kRefused);
    EXPECT_TRUE(testenv::ReadFile(source) == src);

    // An old target that is longer is replaced whole.
    const QString target = testenv::WriteFile(path("clip.dat"), QByteArray(5'000'000, 'x'));
    // The old target is 5,000,000 bytes of 'x'. After a 2,000,000-byte cut it must hold exactly
    // the clip, so no 'x' tail may survive.
    EXPECT_EQ(cut(source, "1000", "2000000", target), kDone);
    EXPECT_TRUE(testenv::ReadFile(target) == src.mid(1000, 2'000'000));

    // A missing source, and a write cut short by the file size limit, keep it.
    const QByteArray old = testenv::ReadFile(target);
    EXPECT_EQ(cut(path("missing.dat"), "0", "2000000", target),
              kRefused + QStringLiteral("无法读取“missing.dat”：文件或文件夹不存在"));
    // RLIMIT_FSIZE caps the size of any file this process writes. A soft limit of 2,500,000 bytes
    // lets a 3,000,000-byte copy start and then fail partway through.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 2'500'000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString why;
    // CopyVcdRange is called directly so that the lowered limit covers only this single copy, and
    // its reason text can be read through why.
    const bool written = players::CopyVcdRange(source, 0, 3'000'000, target, &why);
    // The saved limit is restored straight after the call, before anything else writes a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(why, QStringLiteral("无法保存“clip.dat”：文件太大"));
    // After the failed write the old target must still hold its previous bytes in full.
    EXPECT_TRUE(testenv::ReadFile(target) == old);
    // No stray file may remain beside the three known ones after either failure.
    EXPECT_TRUE(othersIn({"film.dat", "link.dat", "clip.dat"}).isEmpty()) << othersIn({}).join(u' ').toStdString();
}

// The reason comes in the interface's language; where a folder is missing,
// the folder is named, not the file that would be in it.
TEST_F(Cutter, AClipThatCannotBeWrittenSaysWhereAndTheSystemsReason)
{
    const QString source = testenv::WriteFile(path("film.dat"), pattern(2'500'000));
    const QString locked = path("locked");
    QDir().mkpath(locked);
    // With only read and execute permission for the owner, files cannot be created in this folder.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    const QString none = path("none");
    struct Case {
        QString source;
        QString target;
        QString chinese;  // the hint line in each language
        QString english;
    };
    const QString save = QStringLiteral("提示信息:无法保存“");
    const QString read = QStringLiteral("提示信息:无法读取“");
    // The cases give, in order: a target in the locked folder, a target below a plain file, a
    // target in a missing folder, a target that is a folder, and a source in a missing folder.
    // Each case expects its reason in Chinese and in English.
    const Case cases[] = {
        {source, locked + "/clip.dat", save + "clip.dat”：没有访问权限", save + "clip.dat”：Permission denied"},
        {source, source + "/clip.dat", save + "clip.dat”：路径中有一项不是文件夹", save + "clip.dat”：Not a directory"},
        {source, none + "/clip.dat", save + "clip.dat”：文件夹“" + none + "”不存在",
         save + "clip.dat”：folder “" + none + "” does not exist"},
        {source, locked, save + "locked”：这是一个文件夹", save + "locked”：Is a directory"},
        {none + "/AVSEQ01.DAT", path("clip.dat"), read + "AVSEQ01.DAT”：文件夹“" + none + "”不存在",
         read + "AVSEQ01.DAT”：folder “" + none + "” does not exist"},
    };
    // The permission bits do not hold back a privileged user, so the locked-folder case is
    // meaningful only for an ordinary user.
    testenv::AsOrdinaryUser user;
    REQUIRE_PERMISSION_BITS(user);
    for (const bool english : {false, true}) {
        SetUiLanguage(english ? UiLanguage::English : UiLanguage::Chinese);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.target.toStdString());
            const QString hint = cut(c.source, "0", "2000000", c.target);
            EXPECT_EQ(hint, english ? c.english : c.chinese);
            // The tooltip repeats the whole hint, so a reason that the label cuts short can still
            // be read.
            EXPECT_EQ(Form_CutVCD().Label7->ToolTipText(), hint);  // read whole where the line cuts it
            // Failures to write are reported only on the hint line; no message box may appear.
            EXPECT_TRUE(boxes.isEmpty());
        }
    }
    SetUiLanguage(UiLanguage::Chinese);
    EXPECT_TRUE(QDir(locked).isEmpty());
    EXPECT_TRUE(othersIn({"film.dat"}).isEmpty());
    // Write permission is given back so the folder can be removed with the rest of the test tree.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The dialogs of 浏览 and 保存为 speak the interface's language all
// through: their title, their own words, the file list's columns (a
// folder's type, sizes, dates with the year in four digits); and the
// filter, which names its pattern, shows it once.
TEST_F(Cutter, ItsFileDialogsSpeakTheInterfacesLanguage)
{
    QDir().mkpath(path("子文件夹"));
    testenv::WriteFile(path("AVSEQ01.DAT"), QByteArray(2048, 'v'));
    struct Seen {
        QString title;
        QStringList filters, words, folderRow, fileRow;
    };
    Seen seen;
    SetFileDialogHandler([&](const VbCommonDialog& d, bool save) {
        std::unique_ptr<QFileDialog> dlg(d.MakeFileDialog(save));
        dlg->setDirectory(dir);
        dlg->show();
        // The row lambda returns columns 1 to 3 of the named entry, that is, the size, type and
        // date cells. It returns an empty list while the entry is not yet shown.
        auto* list = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
        const auto row = [&](const QString& name) {
            const QAbstractItemModel* m = list->model();
            for (int i = 0; i < m->rowCount(list->rootIndex()); ++i) {
                if (m->index(i, 0, list->rootIndex()).data().toString() != name) continue;
                QStringList cells;
                for (int c = 1; c < 4; ++c) cells << m->index(i, c, list->rootIndex()).data().toString();
                return cells;
            }
            return QStringList();
        };
        // The dialog's list fills after show, so the test waits until the file's row has appeared
        // before reading anything.
        EXPECT_TRUE(testenv::WaitFor([&] { return !row(QStringLiteral("AVSEQ01.DAT")).isEmpty(); }));
        seen = {dlg->windowTitle(), dlg->nameFilters(), {}, row(QStringLiteral("子文件夹")), row(QStringLiteral("AVSEQ01.DAT"))};
        // Every word the dialog shows of its own: captions, buttons, tips, column heads.
        for (const QWidget* w : dlg->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(dlg.get())) continue;
            if (auto* l = qobject_cast<const QLabel*>(w)) seen.words << l->text();
            if (auto* b = qobject_cast<const QAbstractButton*>(w)) seen.words << b->text() << b->toolTip();
        }
        for (int c = 0; c < 4; ++c) seen.words << list->model()->headerData(c, Qt::Horizontal).toString();
        // Buttons without a tooltip add empty strings, and these are dropped before the language
        // check.
        seen.words.removeAll(QString());
        return QString();
    });
    const QString year = QString::number(QDate::currentDate().year());
    for (const bool english : {false, true}) {
        SetUiLanguage(english ? UiLanguage::English : UiLanguage::Chinese);
        for (const bool save : {false, true}) {
            SCOPED_TRACE(testing::Message() << (english ? "English " : "Chinese ") << (save ? "save" : "open"));
            if (save) Form_CutVCD().Text1->setTextVb(path("AVSEQ01.DAT"));
            (save ? Form_CutVCD().Command2 : Form_CutVCD().Command1)->click();
            const char* title = english ? (save ? "Save As" : "Open") : (save ? "另存为" : "打开");
            EXPECT_EQ(seen.title, QString::fromUtf8(title));
            EXPECT_EQ(seen.filters, QStringList{QStringLiteral("vcd影碟文件(*.dat)")});
            ASSERT_EQ(seen.folderRow.size(), 3);
            EXPECT_EQ(seen.folderRow[1], english ? QStringLiteral("Folder") : QStringLiteral("文件夹"));
            ASSERT_EQ(seen.fileRow.size(), 3);
            // The 2048-byte file's size cell must begin with 2, whatever unit follows it.
            EXPECT_TRUE(seen.fileRow[0].startsWith(QStringLiteral("2"))) << seen.fileRow[0].toStdString();
            // Dates the interface's way: "2026/12/13 20:30", "12/13/2026 8:30 PM".
            for (const QString& date : {seen.folderRow[2], seen.fileRow[2]})
                EXPECT_TRUE(english ? date.contains(u'/' + year + u' ') : date.startsWith(year + u'/')) << date.toStdString();
            seen.words << seen.fileRow[1];  // the file's type
            // \p{Han} matches any Chinese character. Each word must contain one exactly when
            // Chinese is the chosen language.
            static const QRegularExpression han(QStringLiteral("\\p{Han}"));
            for (const QString& w : seen.words)
                EXPECT_EQ(w.contains(han), !english) << w.toStdString();
            // At least eight words are required, so the language check cannot pass on an almost
            // empty list.
            EXPECT_GE(seen.words.size(), 8);
        }
    }
    SetUiLanguage(UiLanguage::Chinese);
    SetFileDialogHandler(nullptr);
}

TEST_F(Cutter, TheMediaWindowHandsOverItsClipAndTheRangeFollowsThePlayPosition)
{
    REQUIRE_FIXTURES();
    CForm_CutVCD& f = Form_CutVCD();
    // Without a clip nothing is taken.
    f.Text2->setTextVb(QStringLiteral("7"));
    // Command4 and Command5 take the start and the end from the play position. With no clip loaded
    // they must change neither field.
    f.Command4->click();
    f.Command5->click();
    EXPECT_EQ(f.Text2->Text(), QStringLiteral("7"));
    EXPECT_EQ(f.Text3->Text(), QStringLiteral("0"));

    const QString clip = testenv::Fixture("clip.mpg");
    players::MediaPlayerControl* mp = Form_MMPlayer().MPlayer1;
    mp->setMPFileName(clip);
    mp->MPPlay();
    ASSERT_TRUE(testenv::WaitFor([&] { return mp->MPPlayState() == players::mpPlaying && mp->MPDuration() > 0; }));
    testenv::Choose(Form_MMPlayer().Menu_CutVCDFilm);
    // Opening the cutter from the media window pauses the player and passes on the file's path and
    // its byte size.
    EXPECT_EQ(mp->MPPlayState(), players::mpPaused);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Text1->Text(), clip);
    const qint64 size = QFileInfo(clip).size();
    EXPECT_EQ(f.Label6->Caption(), QString::number(size));

    mp->setMPCurrentPosition(0.5);
    // Seeking completes some time after the call, so the test waits until the position is within
    // 0.05 s of the target.
    ASSERT_TRUE(testenv::WaitFor([&] { return std::abs(mp->MPCurrentPosition() - 0.5) < 0.05; }));
    const double share = mp->MPCurrentPosition() / mp->MPDuration();
    f.Command4->click();
    // The start is the byte at the same share of the file as the position is of the duration. For
    // example, at 0.5 s of a 4 s clip of 1,000,000 bytes, the start is 125,000.
    EXPECT_NEAR(f.Text2->Text().toDouble(), share * size, 1.0);
    // An end before the start.
    f.Command5->click();
    EXPECT_EQ(f.Text3->Text(), QStringLiteral("0"));
    EXPECT_EQ(f.Label7->Caption(), QStringLiteral("终点必须大于起点,请重新获取!"));
    f.Text2->setTextVb(QStringLiteral("0"));
    f.Command5->click();
    EXPECT_NEAR(f.Text3->Text().toDouble(), share * size, 1.0);
    EXPECT_EQ(f.Label7->Caption(), QString());
}

namespace {

// A VCD film file: an MPEG-1 programme stream in 2324-byte packs, each in a
// 2352-byte form-2 sector, behind a RIFF "CDXA" header.
QByteArray vcdFile(const QString& mpegPath)
{
    const QByteArray mpeg = testenv::ReadFile(mpegPath);
    QByteArray body;
    // Only whole 2324-byte packs are wrapped; any shorter tail of the stream is dropped.
    for (qsizetype k = 0; k + 2324 <= mpeg.size(); k += 2324) {
        const int lba = int(k / 2324) + 150;
        auto bcd = [](int x) { return char(((x / 10) << 4) | (x % 10)); };
        // Each sector is 2352 bytes: a 12-byte sync pattern, 3 address bytes, a mode byte, an
        // 8-byte subheader, 2324 bytes of data and 4 zero bytes.
        body += '\0' + QByteArray(10, char(0xFF)) + '\0';
        // The address is minutes, seconds and frames at 75 frames per second, each in BCD,
        // starting at 150. For example, lba 150 gives 00, 02, 00, and bcd(12) is the byte 0x12.
        body += bcd(lba / 4500);
        body += bcd(lba / 75 % 60);
        body += bcd(lba % 75);
        body += char(2);
        body += QByteArray::fromHex("0101620f0101620f");  // file 1, channel 1, form 2, twice
        body += mpeg.mid(k, 2324);
        body += QByteArray(4, '\0');
    }
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    // The RIFF size counts everything after its own field: "CDXA" (4), the fmt chunk's header (8)
    // and body (16), the data chunk's header (8) and the sectors.
    return "RIFF" + le32(quint32(4 + 8 + 16 + 8 + body.size())) + "CDXA" + "fmt " + le32(16) + QByteArray(16, '\0') +
           "data" + le32(quint32(body.size())) + body;
}

using CutterPlayback = playertest::PlayerFixture;

} // namespace

TEST_F(CutterPlayback, AClipCutFromTheMiddleOfAVcdFilmPlaysToItsEnd)
{
    testenv::FreshHome();
    const QString dir = testenv::Root() + QStringLiteral("/vcd");
    QDir().mkpath(dir);
    QProcess ffmpeg;
    // ffmpeg produces eight seconds of test video with a 440 Hz tone, at a constant 3000 kbit/s
    // video and 224 kbit/s audio, in 2324-byte packs to match the sectors built by vcdFile.
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                  "testsrc2=size=352x288:rate=25:duration=8", "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=44100:duration=8", "-map", "0:v", "-map", "1:a", "-ac", "2",
                  "-c:v", "mpeg1video", "-b:v", "3000k", "-minrate", "3000k", "-maxrate", "3000k", "-bufsize", "2000k",
                  "-c:a", "mp2", "-b:a", "224k", "-packetsize", "2324", "-f", "vcd", dir + "/film.mpg"});
    // The test allows ffmpeg up to a minute. Its error output is shown if it times out or fails.
    ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0) << ffmpeg.readAllStandardError().toStdString();
    const QString film = testenv::WriteFile(dir + "/AVSEQ01.DAT", vcdFile(dir + "/film.mpg"));
    // A film over 3,000,000 bytes leaves room for a 2,000,000-byte clip that starts a third of the
    // way in.
    ASSERT_GT(QFileInfo(film).size(), 3'000'000);

    // Somewhere in the middle, not on a sector or pack boundary.
    const QString clip = dir + "/clip.dat";
    ASSERT_TRUE(players::CopyVcdRange(film, QFileInfo(film).size() / 3 + 777, 2'000'000, clip));
    players::MediaPlayerControl* mp = Form_MMPlayer().MPlayer1;
    playertest::MpLog log(*mp);
    mp->setMPFileName(clip);
    mp->MPPlay();
    ASSERT_GE(rec.waitForSound(0.03, 100, testenv::kHangMs), 0) << "no sound from the clip";
    ASSERT_TRUE(testenv::RecordedPast(rec, rec.frames(), 600));  // past the onset
    // The sound heard must be the film's 440 Hz tone, which shows that the clip decodes from a
    // start that falls mid-pack.
    EXPECT_NEAR(rec.lastStats(0, 300).frequency, 440, 10);
    // At roughly 3,224 kbit/s, 2,000,000 bytes hold close to five seconds of streams, so a
    // duration over 4 s shows the clip is read nearly whole.
    EXPECT_GT(mp->MPDuration(), 4.0);
    EXPECT_TRUE(testenv::WaitFor([&] { return log.ends > 0; })) << log.events.join(u' ').toStdString();
    EXPECT_EQ(log.errors, 0);
    // Ending within a second of its duration shows that playback reached the clip's end instead of
    // stopping early.
    EXPECT_GT(mp->MPCurrentPosition(), mp->MPDuration() - 1.0);
    UnloadForm<CForm_MMPlayer>();
}
