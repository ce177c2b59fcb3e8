// The small dialogs as a user works them with the keyboard and with the
// file and message boxes they open: Enter confirms and Escape cancels, a
// list that takes the focus chooses nothing by itself, and every box a
// window opens belongs to that window, so a window that keeps itself on top
// does not hide it.
#include "tests/mainwindow/library_fixture.h"
#include "tests/support/userinput.h"

#include "platform/vbdialogs.h"
#include "players/form_cutvcd.h"
#include "tools/entrydialogs.h"
#include "tools/formdown.h"
#include "tools/testfilenumber.h"

#include <QTest>
#include <QTimer>

using namespace platform;

namespace {

class DialogUseTest : public LibraryTest {
protected:
    void TearDown() override
    {
        SetFileDialogHandler(nullptr);
        SetMsgBoxHandler(nullptr);
        UnloadForm<CAddRealWebAddr>();
        UnloadForm<CRealReName>();
        UnloadForm<CReNameWebFileName_Real>();
        UnloadForm<CMoveFileType>();
        UnloadForm<CTestFileNumber>();
        UnloadForm<CForm_CutVCD>();
        UnloadForm<CFormDown>();
        testenv::FlushDeletes();
    }
    // Waits until the window is the active one, as after the user opened it.
    template <class F>
    static F& active(F* f)
    {
        EXPECT_NE(f, nullptr);
        f->activateWindow();
        EXPECT_TRUE(testenv::WaitFor([f] { return f->isActiveWindow(); }));
        return *f;
    }
    static void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

} // namespace

TEST_F(DialogUseTest, EnterConfirmsAndEscapeCancelsTheEntryDialogs)
{
    // Adding an address: Escape leaves the list alone, Enter adds it.
    setList({"/old.mp3"});
    testenv::Choose(r.Menu1_AddRealFileWebAdd);
    CAddRealWebAddr* add = &active(FormIfLoaded<CAddRealWebAddr>());
    typeInto(add->Text1, QStringLiteral("http://h/escaped.mp3"));
    QTest::keyClick(add->Text1, Qt::Key_Escape);
    EXPECT_FALSE(FormLoaded<CAddRealWebAddr>());
    EXPECT_EQ(entries(), QStringList{"/old.mp3"});

    testenv::Choose(r.Menu1_AddRealFileWebAdd);
    add = &active(FormIfLoaded<CAddRealWebAddr>());
    typeInto(add->Text1, QStringLiteral("no address"));
    QTest::keyClick(add->Text1, Qt::Key_Return);
    EXPECT_EQ(add->Label2->Caption(), QStringLiteral("必须是网址！"));
    typeInto(add->Text1, QStringLiteral("http://h/typed.mp3"));
    QTest::keyClick(add->Text1, Qt::Key_Return);
    EXPECT_FALSE(FormLoaded<CAddRealWebAddr>());
    EXPECT_EQ(entries(), (QStringList{"http://h/typed.mp3", "/old.mp3"}));

    // Renaming a file: Enter in the name box.
    const QString song = testenv::WriteFile(tree + "/Song.mp3", "audio");
    setList({song});
    r.List1->setListIndex(0);
    testenv::Choose(r.Menu1_RealReName);
    CRealReName& rename = active(FormIfLoaded<CRealReName>());
    typeInto(rename.Text1, QStringLiteral("Renamed"));
    QTest::keyClick(rename.Text1, Qt::Key_Enter);
    EXPECT_FALSE(FormLoaded<CRealReName>());
    EXPECT_EQ(entries(), QStringList{tree + "/Renamed.mp3"});
    EXPECT_EQ(testenv::ReadFile(tree + "/Renamed.mp3"), QByteArray("audio"));

    // Editing a web entry: Enter in either box.
    setList({"http://h/dir/name.rm"});
    r.List1->setListIndex(0);
    QTimer::singleShot(0, &r, [&] {
        CReNameWebFileName_Real& web = active(FormIfLoaded<CReNameWebFileName_Real>());
        typeInto(web.Text1, QStringLiteral("other"));
        typeInto(web.Text2, QStringLiteral("http://mirror/"));
        QTest::keyClick(web.Text2, Qt::Key_Return);
    });
    testenv::Choose(r.Menu1_RealReName);  // modal: returns once the dialog has gone
    EXPECT_FALSE(FormLoaded<CReNameWebFileName_Real>());
    EXPECT_EQ(entries(), QStringList{"http://mirror/other.rm"});
}

TEST_F(DialogUseTest, AListThatTakesTheFocusChoosesNothingByItself)
{
    setList({"/a/x.mp3", "/a/y.wma"});
    QStringList afterFocus, afterDown;
    QTimer::singleShot(0, &r, [&] {
        CMoveFileType& d = active(FormIfLoaded<CMoveFileType>());
        int clicks = 0;
        QObject::connect(d.List1, &VbListBox::Click, [&] { ++clicks; });
        d.List1->setFocus(Qt::TabFocusReason);
        EXPECT_TRUE(d.List1->hasFocus());
        EXPECT_EQ(d.List1->ListIndex(), -1);
        EXPECT_EQ(clicks, 0);
        d.Command1->click();  // nothing chosen: nothing goes
        afterFocus = entries();
        QTest::keyClick(d.List1, Qt::Key_Down);  // the keyboard chooses the first type
        EXPECT_EQ(d.List1->ListIndex(), 0);
        EXPECT_EQ(clicks, 1);
        d.Command1->click();
        afterDown = entries();
        d.Command2->click();
    });
    testenv::Choose(r.menu移去指定类型的文件);
    EXPECT_EQ(afterFocus, (QStringList{"/a/x.mp3", "/a/y.wma"}));
    EXPECT_EQ(afterDown, QStringList{"/a/x.mp3"});
}

TEST_F(DialogUseTest, FileAndMessageBoxesBelongToTheWindowThatOpensThem)
{
    QList<QWidget*> owners;
    SetFileDialogHandler([&](const VbCommonDialog& d, bool) {
        owners << d.OwnerWindow();
        return QString();
    });
    SetMsgBoxHandler([&](const QString&, int, const QString&) {
        owners << MsgBoxOwner();
        return vbNo;
    });

    // The link extractor's local file: it keeps itself on top.
    testenv::Choose(r.menu提取多媒体网址);
    CTestFileNumber& links = active(FormIfLoaded<CTestFileNumber>());
    EXPECT_TRUE(links.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    links.Option1->setValue(true);
    links.Command1->click();
    ASSERT_EQ(owners.size(), 1);
    EXPECT_EQ(owners.takeFirst(), &links);

    // The VCD cutter's source.
    CForm_CutVCD& cutter = Form_CutVCD();
    cutter.Show();
    active(&cutter);
    cutter.Command1->click();
    ASSERT_EQ(owners.size(), 1);
    EXPECT_EQ(owners.takeFirst(), &cutter);

    // The downloader's question about a file that exists.
    const QString target = testenv::WriteFile(tree + "/there.mp3", "old");
    CFormDown& down = FormDown();
    down.Label7->setCaption(QStringLiteral("http://127.0.0.1:1/song.mp3"));
    down.Label2->setCaption(target);
    down.Show();
    active(&down);
    down.Command1->click();
    ASSERT_EQ(owners.size(), 1);
    EXPECT_EQ(owners.takeFirst(), &down);
    EXPECT_EQ(testenv::ReadFile(target), QByteArray("old"));
}
