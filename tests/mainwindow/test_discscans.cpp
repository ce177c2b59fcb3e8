// The disc commands with no disc to read: the menu items and the disc button
// find nothing, say so, and leave the play list, its node and its stored
// file as they were; nothing plays.
#include "tests/mainwindow/library_fixture.h"
#include "tests/players/discs_fixture.h"

#include "core/playroad.h"
#include "players/frmmultcddrives.h"

#include <QTimer>
#include <functional>

using namespace platform;

namespace {

class DiscScansTest : public LibraryTest {
protected:
    int plays = 0;

    void SetUp() override
    {
        LibraryTest::SetUp();
        core::PlayCurrentItemHook = [this] { ++plays; };
    }
    void TearDown() override
    {
        core::PlayCurrentItemHook = nullptr;
        UnloadForm<CfrmMultCDdrives>();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ResetDoors();
        ResetMci();
    }
};

// How the drives stand: none configured, or the test's discs with every door open.
enum class Drives { None, AllDoorsOpen };

void setUpDrives(Drives d)
{
    if (d == Drives::None) {
        QFile::remove(DrivesConfigPath());
        return;
    }
    discs::MapTestDrives();
    for (const OpticalDrive& drive : OpticalDrives()) SetDoorOpen(drive, true);
}

} // namespace

TEST_F(DiscScansTest, AScanThatFindsNoDiscKeepsThePlayListAndItsFile)
{
    const QByteArray stored = "/m/a.mp3\r\n\r\n/m/b.wav\r\n";
    const QByteArray temporary = "/t/keep.mp3\r\n";
    // The disc button shows the drive chooser when it finds nothing; it is closed as it shows.
    bool chooserShown = false;
    const auto pressDiscButton = [&] {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (CfrmMultCDdrives* c = FormIfLoaded<CfrmMultCDdrives>(); c && c->isVisible()) {
                chooserShown = true;
                c->Hide();
            }
        });
        closer.start(10);
        r.Image11_Click();
    };
    const struct {
        const char* command;
        std::function<void()> choose;
        const char* said;
    } commands[] = {
        {"播放VCD光盘", [&] { r.Menu_VCD->action()->trigger(); }, "找不到光驱VCD文件!!"},
        {"播放CD光盘", [&] { r.Menu_CD->action()->trigger(); }, "找不到光驱CD文件!!"},
        {"播放所有MP3", [&] { r.menu播放所有MP3->action()->trigger(); }, "光驱中没有MP3文件。"},
        {"the disc button", pressDiscButton, nullptr},
    };
    for (Drives drives : {Drives::None, Drives::AllDoorsOpen}) {
        setUpDrives(drives);
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.command) + (drives == Drives::None ? ", no drive" : ", every door open"));
            testenv::WriteFile(CReal::ListFilePath(3), stored);
            testenv::WriteFile(CReal::ListFilePath(7), temporary);
            r.Menu_Load2_Click();  // 加载『较好』
            ASSERT_EQ(entries(), (QStringList{"/m/a.mp3", "/m/b.wav"}));
            const QStringList shown = r.List3->Items();
            const QStringList array = core::PS().PlayListArray;
            plays = 0;
            chooserShown = false;

            c.choose();

            if (c.said) EXPECT_EQ(r.Label5->Caption(), QString::fromUtf8(c.said));
            else EXPECT_TRUE(chooserShown);
            EXPECT_EQ(entries(), (QStringList{"/m/a.mp3", "/m/b.wav"}));
            EXPECT_EQ(r.List3->Items(), shown);
            EXPECT_EQ(core::PS().PlayListArray, array);
            EXPECT_EQ(r.TreeView1->IndexOf(r.TreeView1->SelectedNode()), 3);
            EXPECT_EQ(testenv::ReadFile(CReal::ListFilePath(3)), stored);
            EXPECT_EQ(testenv::ReadFile(CReal::ListFilePath(7)), temporary);
            EXPECT_EQ(plays, 0);
            EXPECT_FALSE(r.DiscScanRunning());
        }
    }
}
