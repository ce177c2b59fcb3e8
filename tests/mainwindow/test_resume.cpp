// Resume points without playback: the record file's format, positions and
// their texts, the two looks of the buttons and menu items, and every way
// recording or continuing is refused.
#include "tests/mainwindow/playroad_fixture.h"

#include "mainwindow/resumerecord.h"
#include "platform/textcodec.h"
#include "platform/vbimagelist.h"
#include "platform/volumeserial.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QStringEncoder>

using namespace platform;
using core::PS;

namespace {

// A record file as bytes: each text (taken as it is) with its 16-bit length.
QByteArray recordBytes(const QList<QByteArray>& texts)
{
    // Each text gets a 200-byte slot filled with zeros: its length as two little-endian bytes,
    // then the bytes themselves. For example, "61000" fills its slot with 5, 0, then the five
    // digits, then 193 zeros.
    QByteArray file(static_cast<qsizetype>(texts.size()) * 200, '\0');
    for (qsizetype i = 0; i < texts.size(); ++i) {
        file[i * 200] = static_cast<char>(texts[i].size() & 0xFF);
        file[i * 200 + 1] = static_cast<char>((texts[i].size() >> 8) & 0xFF);
        file.replace(i * 200 + 2, texts[i].size(), texts[i]);
    }
    return file;
}

// Only a left-button release at (3,3) is sent, with no press before it; the tests use this as a
// click on the picture buttons.
void click(QWidget* w)
{
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Compares the four texts a record file holds, one field at a time.
bool sameRecord(const resume::ResumeRecord& a, const resume::ResumeRecord& b)
{
    return a.path == b.path && a.serial == b.serial && a.position == b.position && a.kind == b.kind;
}

// Each test starts with no record file and with the no-resume-point look, so nothing carries over
// from an earlier test.
class ResumePoints : public PlayRoadTest {
protected:
    QString file;  // PauseRec.txt
    void SetUp() override
    {
        PlayRoadTest::SetUp();
        file = resume::ResumeRecordPath();
        QFile::remove(file);
        r.ShowResumePointLook(false);
    }
    // Reads the record back from disk, so the tests check what was really written rather than what
    // the fixture holds.
    static resume::ResumeRecord stored() { return resume::ReadResumeRecord(resume::ResumeRecordPath()); }
    // A complete record of a media file that exists, on its own disk.
    resume::ResumeRecord aRecord(const QString& kind = core::PK_WMA)
    {
        resume::ResumeRecord rec;
        // The file must exist on a real disk: continuing checks both the path and the volume
        // serial.
        rec.path = testenv::WriteFile(tree + QStringLiteral("/歌.wav"), "RIFF");
        uint32_t serial = 0;
        // The serial comes from the volume that holds the file, so an unspoiled record passes the
        // disk check.
        EXPECT_EQ(VolumeSerialOf(rec.path, &serial), VolumeSerialResult::Ok);
        rec.serial = VolumeSerialText(serial);
        rec.position = QStringLiteral("12.5");
        rec.kind = kind;
        return rec;
    }
    void store(const resume::ResumeRecord& rec)
    {
        ASSERT_TRUE(resume::WriteResumeRecord(file, rec));
        // The look follows completeness, as it would after the program itself wrote the record.
        r.ShowResumePointLook(rec.complete());
    }
    bool looksPresent() const
    {
        // With a resume point, recording is disabled and continuing and clearing are enabled. The
        // three pictures must be images 31, 24 and 26 of ImageList2.
        const bool menus = !r.Menu_PauseRec->Enabled() && r.Menu_ConPause->Enabled() && r.Menu_ClearPauseRec->Enabled();
        const bool pictures = same(r.Picture10, 31) && same(r.Picture11, 24) && same(r.Picture12, 26);
        return menus && pictures && !r.Picture10->Enabled() && r.Picture11->Enabled() && r.Picture12->Enabled();
    }
    bool looksAbsent() const
    {
        // The reverse state uses images 22, 32 and 33, with only recording enabled.
        const bool menus = r.Menu_PauseRec->Enabled() && !r.Menu_ConPause->Enabled() && !r.Menu_ClearPauseRec->Enabled();
        const bool pictures = same(r.Picture10, 22) && same(r.Picture11, 32) && same(r.Picture12, 33);
        return menus && pictures && r.Picture10->Enabled() && !r.Picture11->Enabled() && !r.Picture12->Enabled();
    }
    bool same(VbPictureBox* b, int picture) const
    {
        // QImage equality compares size, format and pixels, so a matching picture means the same
        // image-list entry was shown.
        return b->Picture().toImage() == r.ImageList2->ListImages(picture).toImage();
    }
    static bool noPlayerLoaded()
    {
        // The refusal paths must not open any of the three player windows.
        return !FormLoaded<CForm_MMPlayer>() && !FormLoaded<CRealVideo>() && !FormLoaded<CForm_CD>();
    }
};

} // namespace

TEST(ResumeRecordFile, FourRecordsOf200BytesWrittenInPlace)
{
    // The file starts as 900 bytes of 'x'. Writing must replace only the first 800 bytes and never
    // truncate the file.
    const QString path = testenv::Root() + QStringLiteral("/rec1/PauseRec.txt");
    // Whatever stands after the four records stays.
    testenv::WriteFile(path, QByteArray(900, 'x'));
    resume::ResumeRecord rec;
    rec.path = QStringLiteral("/音乐/歌.mp3");
    rec.serial = QStringLiteral("2B3C4D");
    rec.position = QStringLiteral("61000");
    rec.kind = core::PK_REAL;
    ASSERT_TRUE(resume::WriteResumeRecord(path, rec));
    const QByteArray bytes = testenv::ReadFile(path);
    ASSERT_EQ(bytes.size(), 900);
    // The kind is stored as its visible text, here UTF-8 "Real播放器", not as a number.
    const QByteArray expected = recordBytes({QStringLiteral("/音乐/歌.mp3").toUtf8(), "2B3C4D", "61000",
                                             QStringLiteral("Real播放器").toUtf8()});
    EXPECT_EQ(bytes.left(800), expected);  // filler of zeros
    EXPECT_EQ(bytes.mid(800), QByteArray(100, 'x'));
    EXPECT_TRUE(sameRecord(resume::ReadResumeRecord(path), rec));

    // Cleared: four empty texts, nothing else changes.
    ASSERT_TRUE(resume::WriteResumeRecord(path, resume::ResumeRecord()));
    // A default record is four empty texts, so clearing leaves only zero lengths and zero filler
    // in all four slots.
    EXPECT_EQ(testenv::ReadFile(path), QByteArray(800, '\0') + QByteArray(100, 'x'));

    // A read-only record is made writable again.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(resume::WriteResumeRecord(path, rec));
    EXPECT_TRUE(QFile(path).permissions() & QFileDevice::WriteOwner);
    EXPECT_TRUE(sameRecord(resume::ReadResumeRecord(path), rec));
}

TEST(ResumeRecordFile, TextsOfMoreThan198BytesNeitherWriteNorRead)
{
    const QString path = testenv::Root() + QStringLiteral("/rec2/PauseRec.txt");
    QDir().mkpath(QFileInfo(path).path());
    resume::ResumeRecord rec;
    rec.serial = QStringLiteral("1");
    rec.position = QStringLiteral("5");
    rec.kind = core::PK_WMA;
    // 200 bytes per slot minus 2 length bytes leaves 198 for the text: '/' plus 197 'a' is exactly
    // 198.
    rec.path = u'/' + QString(197, u'a');  // 198 bytes: fits
    ASSERT_TRUE(resume::WriteResumeRecord(path, rec));
    EXPECT_EQ(resume::ReadResumeRecord(path).path, rec.path);
    const QByteArray before = testenv::ReadFile(path);
    for (const QString& tooLong : {u'/' + QString(198, u'a'),                 // 199 bytes
                                   u'/' + QString(66, QChar(0x6B4C))}) {      // 1 + 66 x 3 bytes
        resume::ResumeRecord longer = rec;
        longer.path = tooLong;
        EXPECT_FALSE(resume::FitsRecord(tooLong));
        QString error;
        EXPECT_FALSE(resume::WriteResumeRecord(path, longer, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(testenv::ReadFile(path), before);  // nothing written
    }
    EXPECT_TRUE(resume::FitsRecord(QString(66, QChar(0x6B4C))));  // exactly 198 bytes

    // A stored length no record can hold reads as empty; the other records are read.
    for (const QByteArray& length : {QByteArray("\xC7\x00", 2), QByteArray("\xFF\xFF", 2)}) {
        QByteArray bytes = recordBytes({"/a.mp3", "1", "5", "WMA播放器"});
        bytes.replace(200, 2, length);
        testenv::WriteFile(path, bytes);
        const resume::ResumeRecord read = resume::ReadResumeRecord(path);
        EXPECT_EQ(read.path, QStringLiteral("/a.mp3"));
        EXPECT_TRUE(read.serial.isEmpty());
        EXPECT_EQ(read.position, QStringLiteral("5"));
        EXPECT_EQ(read.kind, core::PK_WMA);
        // One bad slot empties only that field, but the whole record then counts as incomplete.
        EXPECT_FALSE(read.complete());
    }

    // Records past the end, an empty file, no file: empty texts.
    testenv::WriteFile(path, recordBytes({"/a.mp3", "1"}).left(300));
    resume::ResumeRecord part = resume::ReadResumeRecord(path);
    EXPECT_EQ(part.serial, QStringLiteral("1"));
    EXPECT_TRUE(part.position.isEmpty() && part.kind.isEmpty());
    testenv::WriteFile(path, QByteArray());
    EXPECT_FALSE(resume::ReadResumeRecord(path).complete());
    QFile::remove(path);
    bool readable = false;
    // A missing file is reported as readable and simply holds no record.
    EXPECT_FALSE(resume::ReadResumeRecord(path, &readable).complete());
    EXPECT_TRUE(readable);

    // Records of the Windows-era program are GBK.
    QStringEncoder gbk("GBK");
    // The position here uses a comma, as a comma-decimal locale would have written it.
    testenv::WriteFile(path, recordBytes({gbk(QStringLiteral("D:\\音乐\\歌.wma")), "2B3C4D", "12,5",
                                          gbk(QStringLiteral("WMA播放器"))}));
    const resume::ResumeRecord old = resume::ReadResumeRecord(path);
    EXPECT_EQ(old.path, QStringLiteral("D:\\音乐\\歌.wma"));
    EXPECT_EQ(old.kind, core::PK_WMA);
}

TEST(ResumeRecordFile, PositionsAreWrittenWithAPointAndReadWithPointOrComma)
{
    struct Case {
        const char* recorded;
        const char* stored;
    };
    // Two units back, when that stays above 0.
    const Case cases[] = {
        {"83452", "83450"}, {"2", "2"},   {"1", "1"},     {"3", "1"},        {"81.5", "79.5"},
        {"2.0", "2.0"},     {"81,5", "79.5"}, {"2.25", "0.25"}, {"abc", "abc"}, {"", ""},
    };
    // Two units are subtracted only when the result stays above 0. So 83452 gives 83450 and 3
    // gives 1, but 2 and "2.0" stay as they are because 0 is not above 0. "81,5" becomes "79.5",
    // written with a point. Text that does not parse comes back unchanged.
    for (const Case& c : cases)
        EXPECT_EQ(resume::BackedOffPosition(QString::fromUtf8(c.recorded)), QString::fromUtf8(c.stored)) << c.recorded;

    // Whole numbers get no decimal part, so 83450 is written "83450" rather than "83450.0".
    EXPECT_EQ(resume::PositionText(79.5), QStringLiteral("79.5"));
    EXPECT_EQ(resume::PositionText(83450), QStringLiteral("83450"));
    EXPECT_EQ(resume::PositionText(1.1), QStringLiteral("1.1"));
    double v = 0;
    EXPECT_TRUE(resume::ParsePosition(QStringLiteral("12.5"), &v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    // Surrounding spaces are trimmed and a comma counts as the decimal point.
    EXPECT_TRUE(resume::ParsePosition(QStringLiteral(" 12,5 "), &v));
    EXPECT_DOUBLE_EQ(v, 12.5);
    // Empty text, words, a second point and non-finite values are all rejected.
    for (const char* bad : {"", "x", "1.2.3", "nan", "inf"})
        EXPECT_FALSE(resume::ParsePosition(QString::fromLatin1(bad), &v)) << bad;
}

TEST_F(ResumePoints, RecordingNeedsALocalItem)
{
    const resume::ResumeRecord rec = aRecord();
    store(rec);
    PS().CurrentPlayerKind = core::PK_WMA;
    PS().CurrentPlayState = core::PS_PLAYING;
    // Web addresses, mms, UNC shares and an empty path all count as not local. The stored record
    // and its look must survive each refusal.
    for (const char* item : {"http://127.0.0.1/a.mp3", "mms://host/a.wma", "\\\\server\\share\\a.mp3", ""}) {
        // The play state is set directly, so no player is loaded while the menu handler runs.
        PS().CurrentPath = QString::fromUtf8(item);
        r.Label5->setCaption(QString());
        r.Menu_PauseRec_Click();
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("此为网络文件，无法记录暂停位置！")) << item;
        EXPECT_TRUE(sameRecord(stored(), rec)) << item;
        EXPECT_TRUE(looksPresent());
    }
    EXPECT_TRUE(noPlayerLoaded());
}

TEST_F(ResumePoints, RecordingWhileNothingPlaysClearsTheResumePoint)
{
    struct Case {
        QString kind;
        QString state;
    };
    const Case cases[] = {
        {core::PK_WMA, core::PS_STOPPED},
        {core::PK_REAL, core::PS_STOPPED},
        {core::PK_CD, core::PS_PLAYING},
        {core::PK_UNKNOWN, core::PS_PAUSED},
    };
    for (const Case& c : cases) {
        store(aRecord());
        PS().CurrentPath = QStringLiteral("file://") + tree + QStringLiteral("/a.wav");
        PS().CurrentPlayerKind = c.kind;
        // Stopped WMA or Real, CD even while playing, and an unknown kind while paused all count
        // as nothing playing, so recording clears the resume point.
        PS().CurrentPlayState = c.state;
        r.Menu_PauseRec_Click();  // as the housekeeping timer does, the menu item being disabled
        EXPECT_EQ(r.Label5->Caption(), QStringLiteral("此时[暂停记录]无效")) << c.kind.toStdString();
        EXPECT_TRUE(sameRecord(stored(), resume::ResumeRecord()));
        EXPECT_EQ(testenv::ReadFile(file), QByteArray(800, '\0'));
        EXPECT_TRUE(looksAbsent());
    }
    EXPECT_TRUE(noPlayerLoaded());
}

TEST_F(ResumePoints, ContinuingIsRefusedWithoutTheRightDiskOrARecordThatMakesSense)
{
    struct Case {
        const char* name;
        std::function<void(resume::ResumeRecord&)> spoil;
        QString message;
    };
    const Case cases[] = {
        {"file gone", [&](resume::ResumeRecord& rec) { rec.path = tree + QStringLiteral("/gone.wav"); },
         QStringLiteral("无法打开文件: gone.wav 请插入磁盘.")},
        // The same path on another disk: its serial differs.
        {"another disk",
         [](resume::ResumeRecord& rec) {
             // Flips one bit of the serial read as hex, giving the same path with a different disk
             // serial.
             rec.serial = VolumeSerialText(rec.serial.toUInt(nullptr, 16) ^ 0x10000000u);
         },
         QStringLiteral("没有所需的文件! 磁盘错误.更换磁盘重试！")},
        {"serial with leading zeros", [](resume::ResumeRecord& rec) { rec.serial = u'0' + rec.serial; },
         QStringLiteral("没有所需的文件! 磁盘错误.更换磁盘重试！")},
        {"no known player", [](resume::ResumeRecord& rec) { rec.kind = core::PK_CD; },
         QStringLiteral("无法播放暂停记录，暂停记录可能有误！")},
        {"no position", [](resume::ResumeRecord& rec) { rec.position = QStringLiteral("12.5s"); },
         QStringLiteral("无法播放暂停记录，暂停记录可能有误！")},
    };
    for (const Case& c : cases) {
        Form_CD();
        resume::ResumeRecord rec = aRecord();
        // Each case spoils one field of an otherwise valid record before it is stored.
        c.spoil(rec);
        store(rec);
        click(r.Picture11);  // the button continues as the menu does
        EXPECT_EQ(r.Label5->Caption(), c.message) << c.name;
        // The resume point stays for the right disk, and nothing plays.
        EXPECT_TRUE(sameRecord(stored(), rec)) << c.name;
        EXPECT_TRUE(looksPresent()) << c.name;
        unloadPlayers();
    }
}

TEST_F(ResumePoints, AnIncompleteRecordIsNoResumePoint)
{
    resume::ResumeRecord rec = aRecord();
    rec.kind.clear();
    // The record has no kind, yet the look is forced to show a resume point.
    ASSERT_TRUE(resume::WriteResumeRecord(file, rec));
    r.ShowResumePointLook(true);
    r.Label5->setCaption(QStringLiteral("-"));
    // Continuing clears the file and the look, and leaves the status text "-" as it was.
    r.Menu_ConPause->action()->trigger();
    EXPECT_EQ(testenv::ReadFile(file), QByteArray(800, '\0'));
    EXPECT_TRUE(looksAbsent());
    EXPECT_EQ(r.Label5->Caption(), QStringLiteral("-"));
    EXPECT_TRUE(noPlayerLoaded());
}

TEST_F(ResumePoints, ClearingAndAutomaticRecording)
{
    const resume::ResumeRecord rec = aRecord();
    store(rec);
    // A disabled button does nothing; the enabled one clears.
    click(r.Picture10);
    EXPECT_TRUE(sameRecord(stored(), rec));
    click(r.Picture12);
    EXPECT_EQ(testenv::ReadFile(file), QByteArray(800, '\0'));
    EXPECT_TRUE(looksAbsent());

    // Automatic recording on: nothing is cleared yet, the housekeeping tick records.
    store(rec);
    // Switching automatic recording on stores "True" under 选项设置 and leaves the current record in
    // place.
    r.Menu_AutoRECPosition->action()->trigger();
    EXPECT_TRUE(r.Menu_AutoRECPosition->Checked());
    EXPECT_FALSE(PS().AutoRecordPosition);
    EXPECT_EQ(GetProgramSetting(QStringLiteral("选项设置"), QStringLiteral("AutoRECPosition")), QStringLiteral("True"));
    EXPECT_TRUE(sameRecord(stored(), rec));
    // Off again: no resume point is left.
    r.Menu_AutoRECPosition->action()->trigger();
    EXPECT_FALSE(r.Menu_AutoRECPosition->Checked());
    EXPECT_TRUE(PS().AutoRecordPosition);
    EXPECT_EQ(GetProgramSetting(QStringLiteral("选项设置"), QStringLiteral("AutoRECPosition")), QStringLiteral("False"));
    EXPECT_TRUE(sameRecord(stored(), resume::ResumeRecord()));
    EXPECT_TRUE(looksAbsent());
}

TEST_F(ResumePoints, ARecordThatCannotBeClearedKeepsItsLook)
{
    store(aRecord());
    // A folder stands where the record file goes: it cannot be written.
    QFile::remove(file);
    // A non-empty folder at the record's path makes the write fail.
    QDir().mkpath(file + QStringLiteral("/x"));
    r.Menu_ClearPauseRec_Click();
    // The status names the file and why, and stays until the user acts.
    const QString failure = r.Label5->Caption();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("无法保存“") + file + QStringLiteral("”："))) << failure.toStdString();
    // A later status text does not replace the failure message, which stays shown until the user
    // acts.
    r.Label5->setCaption(QStringLiteral("另一条"));
    EXPECT_EQ(r.Label5->Caption(), failure);
    EXPECT_TRUE(looksPresent());
    // Removes the folder so the next test's SetUp can delete the record file again.
    QDir(file).removeRecursively();
}
