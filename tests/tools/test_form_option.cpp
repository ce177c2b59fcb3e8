/*
 * Exercises the options dialog CForm_Option against a fresh test home. Opening it must read the
 * settings store and registry without writing anything. Apply (Command3) acts only on the tab in
 * front: associations on tab 0, options on tab 1, nothing on tabs 2 and 3. OK (Command5) applies
 * everything and closes, and Cancel (Command4) closes without applying. The helpers read back the
 * settings section, HKEY_CLASSES_ROOT defaults and the Run value, and snapshot every file in the
 * home folders so a test can prove nothing was written; SetUp puts the main window's timers, hide
 * menu and topmost state into a known off state first.
 */
#include "tests/support/testenv.h"
#include "tests/support/userinput.h"

#include "core/fileroutines.h"
#include "mainwindow/real.h"
#include "platform/desktopintegration.h"
#include "platform/effects.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "tools/form_option.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QFileInfo>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace platform;

namespace {

// Section of the program settings that holds both the check box values and one True/False entry
// per extension.
const QString kSection = QStringLiteral("选项设置");
const QString kRunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");

// Returns "<missing>" when the key is absent, which lets a test tell an unwritten key from any
// stored value, including an empty one.
QString setting(const QString& key) { return GetProgramSetting(kSection, key, QStringLiteral("<missing>")); }

QString defaultOf(const QString& key)
{
    // Only a REG_SZ default counts: an absent key or a value of another type both read as
    // "<missing>".
    const auto v = Registry::instance().queryValue(HKEY_CLASSES_ROOT, key, QString());
    return (v && v->type == REG_SZ) ? v->text : QStringLiteral("<missing>");
}

// Reads the "Quorvella" value under the machine Run key, the value that decides whether Check3
// loads ticked.
QString runValue()
{
    const auto v = Registry::instance().queryValue(HKEY_LOCAL_MACHINE, kRunKey, "Quorvella");
    return (v && v->type == REG_SZ) ? v->text : QStringLiteral("<missing>");
}

// Every file of the test's home, XDG folders and program folder, with its
// content and inode (an atomic rewrite changes the inode).
using Snapshot = QMap<QString, QPair<QByteArray, ino_t>>;
// Walks the four folders recursively, hidden and system files included. Comparing two snapshots
// catches changed content, and also a rewrite with identical bytes, because the inode differs.
Snapshot snapshot()
{
    Snapshot s;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "QUORVELLA_HOME"}) {
        QDirIterator it(qEnvironmentVariable(var), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            // st is value-initialised, so a file that cannot be stat'ed records inode 0 rather
            // than stale memory.
            struct stat st {};
            ::stat(QFile::encodeName(f).constData(), &st);
            s.insert(f, {testenv::ReadFile(f), st.st_ino});
        }
    }
    return s;
}

// Collects the visible top-level widgets named "ExtensionRefused", the box the dialog shows for a
// bad typed extension. Hidden ones are skipped, so a box already closed but not yet deleted is not
// counted.
QList<QMessageBox*> refusals()
{
    QList<QMessageBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ExtensionRefused") && w->isVisible()) out << static_cast<QMessageBox*>(w);
    return out;
}

// Linear search of List1 for the row whose text equals the extension; returns -1 when no row
// matches.
int indexOf(CForm_Option& f, const QString& ext)
{
    for (int i = 0; i < f.List1->ListCount(); ++i)
        if (f.List1->List(i) == ext) return i;
    return -1;
}

class Options : public ::testing::Test {
protected:
    // Fresh home first, so the form loads from empty stores. Then the dialog is unloaded and stray
    // refusal boxes are closed before pending deletes run. Timers 2 to 4, the hide menu and the
    // topmost flag start off, so Apply's effects on the main window are seen from a known state,
    // and the effect log read by the links test is emptied.
    void SetUp() override
    {
        testenv::FreshHome();
        UnloadForm<CForm_Option>();
        for (QMessageBox* b : refusals()) b->close();
        testenv::FlushDeletes();
        r = &real();
        r->Timer2->setEnabled(false);
        r->Timer3->setEnabled(false);
        r->Timer4->setEnabled(false);
        r->Menu_DisableHide->setChecked(false);
        r->setTopmost(false);
        ClearRecordedEffects();
    }
    void TearDown() override
    {
        UnloadForm<CForm_Option>();
        for (QMessageBox* b : refusals()) b->close();
        testenv::FlushDeletes();
    }
    // The Run key is created before the value is set, so a fresh home's empty registry can take
    // the value.
    void setRunValue(const RegValue& v)
    {
        Registry::instance().createKey(HKEY_LOCAL_MACHINE, kRunKey);
        Registry::instance().setValue(HKEY_LOCAL_MACHINE, kRunKey, "Quorvella", v);
    }
    CReal* r = nullptr;
};

} // namespace

// Stores check values, extension entries and a Run value, then opens, shows, switches tab and
// unloads. The snapshot must match exactly, so loading wrote nothing, not even an identical
// rewrite.
TEST_F(Options, OpeningReadsTheStoreAndWritesNothing)
{
    SaveProgramSetting(kSection, "check4", "1");
    SaveProgramSetting(kSection, "check5", "1");
    SaveProgramSetting(kSection, "check7", "0");
    SaveProgramSetting(kSection, "check9", "yes");
    SaveProgramSetting(kSection, ".mp3", "True");
    SaveProgramSetting(kSection, ".mid", "1");
    SaveProgramSetting(kSection, ".wav", "true");
    setRunValue(RegValue::String("/old/place/quorvella"));
    const Snapshot before = snapshot();

    CForm_Option& f = Form_Option();
    f.Show();
    f.SSTab1->setTab(1);
    // Lets the event loop run for about 50 ms, so any deferred write would happen before the
    // second snapshot.
    testenv::WaitFor(nullptr, 50);
    f.Unload();
    testenv::FlushDeletes();
    EXPECT_EQ(snapshot(), before);

    // A second load shows how the stored strings map onto the controls. Check7 stored "0" stays
    // clear, and Check3 is ticked because the Run value is a non-empty string.
    CForm_Option& g = Form_Option();
    EXPECT_EQ(g.Check5->Value(), 1);  // check4 and check5 both set: the later wins
    EXPECT_EQ(g.Check4->Value(), 0);
    EXPECT_EQ(g.Check7->Value(), 0);
    EXPECT_EQ(g.Check9->Value(), 0);  // only "1" ticks
    EXPECT_EQ(g.Check10->Value(), 1);
    EXPECT_EQ(g.Check3->Value(), 1);
    // Of ".mp3"="True", ".mid"="1" and ".wav"="true", only the first selects its row: an extension
    // entry must read exactly "True".
    for (int i = 0; i < g.List1->ListCount(); ++i)
        EXPECT_EQ(g.List1->Selected(i), g.List1->List(i) == ".mp3") << g.List1->List(i).toStdString();
    // AutoStartPath holds the running executable's path, not the "/old/place" path found in the
    // Run value.
    EXPECT_EQ(g.AutoStartPath, ExecutablePath());
}

// Fresh-home design: four tabs, 54 extensions from .aif to .xpl with .mp3 at row 21, that count
// repeated in Label10, a topmost window, and nothing selected.
TEST_F(Options, DesignAndDefaultsOfAFreshHome)
{
    CForm_Option& f = Form_Option();
    EXPECT_EQ(f.Caption(), QStringLiteral("选项..."));
    ASSERT_EQ(f.SSTab1->Tabs(), 4);
    EXPECT_EQ(f.SSTab1->TabCaption(0), QStringLiteral("文件关联"));
    EXPECT_EQ(f.SSTab1->TabCaption(3), QStringLiteral("帮助"));
    EXPECT_EQ(f.List1->ListCount(), 54);
    EXPECT_EQ(f.List1->List(0), QStringLiteral(".aif"));
    EXPECT_EQ(f.List1->List(21), QStringLiteral(".mp3"));
    EXPECT_EQ(f.List1->List(53), QStringLiteral(".xpl"));
    EXPECT_EQ(f.Label10->Caption(), QStringLiteral("共支持播放文件：54种"));
    EXPECT_EQ(f.lblVersion->Caption(), QStringLiteral("版本 1.0.0"));
    EXPECT_EQ(f.lblTitle->Caption(), ProgramTitle());
    EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f.List1->SelCount(), 0);
    // Each box with its fresh value: only Check9 and Check10 start ticked. The box's object name
    // in the failure message identifies which one differs.
    const struct { VbCheckBox* box; int value; } defaults[] = {
        {f.Check2, 0}, {f.Check3, 0}, {f.Check4, 0}, {f.Check5, 0}, {f.Check6, 0},
        {f.Check7, 0}, {f.Check8, 0}, {f.Check9, 1}, {f.Check10, 1},
    };
    for (const auto& d : defaults) EXPECT_EQ(d.box->Value(), d.value) << d.box->objectName().toStdString();
}

// Stores that cannot be read (a folder where the file belongs, which no
// permission can open) read as their defaults, and the load says so once.
TEST_F(Options, StoresThatCannotBeReadAreReportedOnceAtLoad)
{
    // A directory made at the settings file path and at the registry file path makes both stores
    // unreadable. The handler records each box shown as "style prompt".
    ASSERT_TRUE(QDir().mkpath(SettingsFilePath(ProgramTitle())));
    ASSERT_TRUE(QDir().mkpath(Registry::instance().filePath()));
    QStringList boxes;
    SetMsgBoxHandler([&](const QString& prompt, int style, const QString&) {
        boxes << QStringLiteral("%1 %2").arg(style).arg(prompt);
        return vbOK;
    });
    CForm_Option& f = Form_Option();
    // The handler is removed right after the load, so only boxes raised while loading are counted.
    SetMsgBoxHandler(nullptr);
    // Both unreadable stores together produce a single box of style 16, and the check boxes keep
    // their defaults.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("16 75Path/File access error")});
    EXPECT_EQ(f.Check9->Value(), 1);
    EXPECT_EQ(f.Check7->Value(), 0);
    EXPECT_EQ(f.Check3->Value(), 0);
    QDir(SettingsFilePath(ProgramTitle())).removeRecursively();
    QDir(Registry::instance().filePath()).removeRecursively();
}

// Engraved and raised text: the three prints in their colours, one pixel
// apart, the text's own colour on top; other styles print nothing.
TEST_F(Options, Font3DPrintsEngravedAndRaisedText)
{
    // For each style, the colour expected above-left and below-right of the text: style 0 is grey
    // then white, style 1 white then grey.
    struct Case {
        int style;
        QRgb upLeft, downRight;
    };
    const QRgb grey = qRgb(128, 128, 128), white = qRgb(255, 255, 255);
    for (const Case c : {Case{0, grey, white}, Case{1, white, grey}}) {
        VbPictureBox box(QStringLiteral("Picture1"));
        box.resize(120, 40);
        // A black background keeps grey, white and red distinct from the box's own colour.
        QPalette p = box.palette();
        p.setColor(QPalette::Window, Qt::black);
        box.setPalette(p);
        box.Cls();
        box.CurrentX = 10;
        box.CurrentY = 10;
        CForm_Option::Font3D(box, QStringLiteral("I"), c.style, 20, 0x0000FF);
        const QImage img = box.Image();
        QSet<QRgb> colours;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) colours.insert(img.pixel(x, y) | 0xFF000000u);
        EXPECT_TRUE(colours.contains(c.upLeft | 0xFF000000u)) << c.style;
        EXPECT_TRUE(colours.contains(c.downRight | 0xFF000000u)) << c.style;
        EXPECT_TRUE(colours.contains(qRgb(255, 0, 0))) << c.style;  // &H0000FF is red
        EXPECT_GT(box.CurrentY, 10) << "the position is where the last print left it";
    }
    // Style 2 is neither of the two drawing styles, so the cleared image must come back unchanged.
    VbPictureBox box(QStringLiteral("Picture1"));
    box.resize(60, 30);
    box.Cls();
    const QImage before = box.Image();
    CForm_Option::Font3D(box, QStringLiteral("I"), 2, 20, 0x0000FF);
    EXPECT_EQ(box.Image(), before);
}

TEST_F(Options, OnlyANonEmptyRunStringTicksAutostart)
{
    // The Run value cases are absent, empty string, DWORD and non-empty string; only the last
    // ticks Check3.
    const struct { std::optional<RegValue> v; int ticked; } cases[] = {
        {std::nullopt, 0},
        {RegValue::String(""), 0},
        {RegValue::Dword(1), 0},
        {RegValue::String("/usr/bin/quorvella"), 1},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh home and ends by unloading the form, so every load sees
        // only its own Run value.
        testenv::FreshHome();
        if (c.v) setRunValue(*c.v);
        EXPECT_EQ(Form_Option().Check3->Value(), c.ticked);
        UnloadForm<CForm_Option>();
        testenv::FlushDeletes();
    }
}

// Apply with tab 0 in front. The selected rows and the typed extension (Check1 ticked) become
// HKEY_CLASSES_ROOT defaults naming the executable, and every row is stored True or False. Check6
// is not stored and Timer2 stays off, because options are not applied from this tab.
TEST_F(Options, ApplyOnTheAssociationsTab)
{
    CForm_Option& f = Form_Option();
    f.List1->setSelected(indexOf(f, ".mp3"), true);
    f.List1->setSelected(indexOf(f, ".xpl"), true);
    f.Check1->setValue(1);
    f.Text1->setText("qvz");
    f.Check6->setValue(1);  // an option: not applied from this tab
    f.SSTab1->setTab(0);
    f.Command3->click();

    const QString e = ExecutableName();
    EXPECT_EQ(defaultOf(".mp3"), e);
    EXPECT_EQ(defaultOf(".xpl"), e);
    EXPECT_EQ(defaultOf("qvz"), e);  // as typed
    EXPECT_EQ(defaultOf(".wav"), QStringLiteral("<missing>"));
    for (int i = 0; i < f.List1->ListCount(); ++i) {
        const QString ext = f.List1->List(i);
        EXPECT_EQ(setting(ext), (ext == ".mp3" || ext == ".xpl") ? "True" : "False") << ext.toStdString();
    }
    EXPECT_EQ(setting("check6"), QStringLiteral("<missing>"));
    EXPECT_FALSE(r->Timer2->Enabled());

    // On the desktop side, the same choices appear in three places. The mimeapps list maps each
    // MIME type to quorvella.desktop, the MIME package carries globs for the program's own types,
    // and the desktop entry's Exec line names the executable.
    const QString defaults = QString::fromUtf8(testenv::ReadFile(MimeAppsListPath()));
    for (const QString t : {"audio/mpeg", "application/x-quorvella-xpl", "application/x-quorvella-qvz"})
        EXPECT_TRUE(defaults.contains(t + "=quorvella.desktop")) << t.toStdString();
    const QString package = QString::fromUtf8(testenv::ReadFile(MimePackagePath()));
    EXPECT_TRUE(package.contains("*.xpl"));
    EXPECT_TRUE(package.contains("*.qvz"));
    EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(DesktopEntryPath())).contains("Exec=" + DesktopExecArgument(ExecutablePath())));
    EXPECT_TRUE(f.isVisible() || !f.isUnloaded());  // Apply keeps the dialog
    EXPECT_TRUE(FormLoaded<CForm_Option>());
}

// With no row selected and nothing typed, Apply still writes False for every row. It leaves the
// existing .mp3 default, creates no other class key, and writes no desktop files.
TEST_F(Options, NothingSelectedUnregistersNothing)
{
    core::SetRegDefault(HKEY_CLASSES_ROOT, ".mp3", "someplayer");
    CForm_Option& f = Form_Option();
    f.SSTab1->setTab(0);
    f.Command3->click();
    for (int i = 0; i < f.List1->ListCount(); ++i) EXPECT_EQ(setting(f.List1->List(i)), QStringLiteral("False"));
    EXPECT_EQ(defaultOf(".mp3"), QStringLiteral("someplayer"));
    EXPECT_EQ(Registry::instance().subKeys(HKEY_CLASSES_ROOT, QString()), QStringList{".mp3"});
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath()));
    EXPECT_FALSE(QFileInfo::exists(MimeAppsListPath()));
}

TEST_F(Options, ATypedExtensionThatCannotNameFilesIsRefused)
{
    CForm_Option& f = Form_Option();
    f.SSTab1->setTab(0);
    f.Check1->setValue(1);
    // Each string holds a space, a backslash path, a slash, a semicolon, a control character, a
    // leading space or a wildcard. Each must be refused with exactly one box quoting it, and no
    // class key may be created.
    for (const QString bad : {".a b", "..\\evil", ".a/b", ".a;b", ".x\ty", ".x\x01", " .mp3", ".*"}) {
        f.Text1->setText(bad);
        f.Command3->click();
        EXPECT_FALSE(Registry::instance().keyExists(HKEY_CLASSES_ROOT, bad)) << bad.toStdString();
        const QList<QMessageBox*> boxes = refusals();
        ASSERT_EQ(boxes.size(), 1) << bad.toStdString();
        EXPECT_TRUE(boxes[0]->text().contains(bad)) << boxes[0]->text().toStdString();
        // The dialog keeps itself on top: its box belongs to it, or it would show behind.
        EXPECT_EQ(boxes[0]->parentWidget(), &f);
        EXPECT_TRUE(boxes[0]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // Closing and flushing before the next string keeps refusals() at exactly one box per
        // attempt.
        boxes[0]->close();
        testenv::FlushDeletes();
    }
    EXPECT_FALSE(QFileInfo::exists(DesktopEntryPath()));

    // Nothing typed: nothing written, no complaint, and never a value on the root.
    f.Text1->setText(QString());
    f.Command3->click();
    EXPECT_TRUE(refusals().isEmpty());
    EXPECT_TRUE(Registry::instance().subKeys(HKEY_CLASSES_ROOT, QString()).isEmpty());
    EXPECT_TRUE(Registry::instance().valueNames(HKEY_CLASSES_ROOT, QString()).isEmpty());
}

// Apply with tab 1 in front, first with every option set and then reversed. Each change shows on
// the main window at once, and its geometry survives toggling topmost.
TEST_F(Options, ApplyOnTheOptionsTabActsOnTheMainWindowAtOnce)
{
    const QRect geometry = r->geometry();
    // Opened from the main window's menu, as the user opens it.
    testenv::Choose(r->Menu3_Option);
    CForm_Option& f = Form_Option();
    f.Check2->setValue(1);
    f.Check3->setValue(1);
    f.Check5->setValue(1);
    f.Check6->setValue(1);
    f.Check7->setValue(1);
    f.Check8->setValue(1);
    f.Check9->setValue(0);
    f.List1->setSelected(0, true);  // an association: not applied from this tab
    f.SSTab1->setTab(1);
    f.Command3->click();

    EXPECT_TRUE(r->Timer2->Enabled());
    EXPECT_TRUE(r->Menu_DisableHide->Checked());
    EXPECT_TRUE(r->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(r->geometry(), geometry);
    // Timer4 on with Timer3 off follows from Check5 being the ticked countdown box; after the
    // reversal Check4 swaps them.
    EXPECT_TRUE(r->Timer4->Enabled());
    EXPECT_FALSE(r->Timer3->Enabled());
    // check4 is stored "0" though never touched, and check10 "1" from its default: Apply stores
    // every option key, not only the changed ones.
    const struct { const char* key; const char* value; } stored[] = {
        {"check2", "1"}, {"check4", "0"}, {"check5", "1"}, {"check6", "1"},
        {"check7", "1"}, {"check8", "1"}, {"check9", "0"}, {"check10", "1"},
    };
    for (const auto& s : stored) EXPECT_EQ(setting(s.key), QString::fromLatin1(s.value)) << s.key;
    EXPECT_EQ(setting(".aif"), QStringLiteral("<missing>"));

    // Check3 writes this executable's path to the Run value and creates an autostart desktop entry
    // whose Exec line stands on its own line.
    EXPECT_EQ(runValue(), ExecutablePath());
    const QString autostart = AutostartEntryPath("quorvella.desktop");
    EXPECT_TRUE(QString::fromUtf8(testenv::ReadFile(autostart)).contains("\nExec=" + DesktopExecArgument(ExecutablePath()) + "\n"));

    // Now the other way round.
    f.Check4->click();  // clears Check5
    EXPECT_EQ(f.Check5->Value(), 0);
    f.Check3->setValue(0);
    f.Check6->setValue(0);
    f.Check7->setValue(0);
    f.Command3->click();
    EXPECT_FALSE(r->Timer2->Enabled());
    EXPECT_FALSE(r->Menu_DisableHide->Checked());
    EXPECT_FALSE(r->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(r->geometry(), geometry);
    EXPECT_TRUE(r->Timer3->Enabled());
    EXPECT_FALSE(r->Timer4->Enabled());
    EXPECT_EQ(setting("check4"), QStringLiteral("1"));
    EXPECT_EQ(setting("check5"), QStringLiteral("0"));
    // Unticking Check3 removes both the Run value and the autostart file.
    EXPECT_EQ(runValue(), QStringLiteral("<missing>"));
    EXPECT_FALSE(QFileInfo::exists(autostart));

    // Neither countdown: both off.
    f.Check4->setValue(0);
    f.Command3->click();
    EXPECT_FALSE(r->Timer3->Enabled());
    EXPECT_FALSE(r->Timer4->Enabled());
}

// A Run value naming another path still loads Check3 ticked, and Apply on tab 1 overwrites it with
// this executable's path.
TEST_F(Options, AutostartReplacesAValueWithAnotherPath)
{
    setRunValue(RegValue::String("/somewhere/else"));
    CForm_Option& f = Form_Option();
    ASSERT_EQ(f.Check3->Value(), 1);
    f.SSTab1->setTab(1);
    f.Command3->click();
    EXPECT_EQ(runValue(), ExecutablePath());
    EXPECT_TRUE(QFileInfo::exists(AutostartEntryPath("quorvella.desktop")));
}

// Tabs 2 and 3 apply nothing even with a row selected and options changed, as the unchanged
// snapshot and the still-off Timer2 show.
TEST_F(Options, TheAboutAndHelpPagesApplyNothing)
{
    CForm_Option& f = Form_Option();
    f.List1->setSelected(3, true);
    f.Check6->setValue(1);
    f.Check3->setValue(1);
    const Snapshot before = snapshot();
    for (int tab : {2, 3}) {
        f.SSTab1->setTab(tab);
        f.Command3->click();
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(r->Timer2->Enabled());
}

// OK with tab 3 in front still applies both the associations and the options, and then unloads the
// dialog.
TEST_F(Options, OkAppliesEverythingWhateverPageIsInFrontAndCloses)
{
    CForm_Option& f = Form_Option();
    f.Show();
    f.List1->setSelected(indexOf(f, ".mp3"), true);
    f.Check6->setValue(1);
    f.SSTab1->setTab(3);
    f.Command5->click();

    EXPECT_FALSE(FormLoaded<CForm_Option>());
    EXPECT_EQ(defaultOf(".mp3"), ExecutableName());
    int written = 0;
    // Keys starting with a dot are the per-extension entries, so all 54 rows were written.
    for (const QString& key : SettingKeys(ProgramTitle(), kSection))
        if (key.startsWith(u'.')) ++written;
    EXPECT_EQ(written, 54);
    EXPECT_EQ(setting(".mp3"), QStringLiteral("True"));
    for (const char* key : {"check2", "check4", "check5", "check6", "check7", "check8", "check9", "check10"})
        EXPECT_NE(setting(key), QStringLiteral("<missing>")) << key;
    EXPECT_EQ(setting("check6"), QStringLiteral("1"));
    EXPECT_TRUE(r->Timer2->Enabled());
}

// An Apply from tab 1 first stores check6. Cancel then discards the later edits, leaves every file
// byte- and inode-identical, and keeps Timer2 enabled from the earlier Apply.
TEST_F(Options, CancelClosesWithoutApplyingAndKeepsAnEarlierApply)
{
    CForm_Option& f = Form_Option();
    f.Check6->setValue(1);
    f.SSTab1->setTab(1);
    f.Command3->click();
    ASSERT_EQ(setting("check6"), QStringLiteral("1"));

    f.Check6->setValue(0);
    f.Check9->setValue(0);
    f.List1->setSelected(0, true);
    const Snapshot before = snapshot();
    f.Command4->click();
    EXPECT_FALSE(FormLoaded<CForm_Option>());
    testenv::FlushDeletes();
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(setting("check6"), QStringLiteral("1"));
    EXPECT_TRUE(r->Timer2->Enabled());
}

// Ticking one countdown box clears the other, but clearing one never ticks the other. Command1
// selects all 54 rows and Command2 deselects them.
TEST_F(Options, CountdownBoxesExcludeEachOtherAndListButtonsSelect)
{
    CForm_Option& f = Form_Option();
    f.Check5->click();
    EXPECT_EQ(f.Check5->Value(), 1);
    f.Check4->click();
    EXPECT_EQ(f.Check4->Value(), 1);
    EXPECT_EQ(f.Check5->Value(), 0);
    f.Check4->click();  // clearing one leaves the other alone
    EXPECT_EQ(f.Check4->Value(), 0);
    EXPECT_EQ(f.Check5->Value(), 0);

    f.Command1->click();
    EXPECT_EQ(f.List1->SelCount(), 54);
    f.Command2->click();
    EXPECT_EQ(f.List1->SelCount(), 0);
}

// Each clickable label records an "open" effect instead of launching anything. The three site
// labels open numbered anchors of INDEX.HTM, the description link gets a trailing slash, and the
// mail label's caption after "Email: " becomes a mailto address.
TEST_F(Options, LinksOpenTheMakersPagesAndMail)
{
    CForm_Option& f = Form_Option();
    testenv::Click(f.Label5);
    testenv::Click(f.Label12);
    testenv::Click(f.Label13);
    testenv::Click(f.lblDescription);
    testenv::Click(f.Label2);
    const QStringList opened = RecordedEffects();
    ASSERT_EQ(opened.size(), 5);
    EXPECT_TRUE(opened[0].startsWith("open http://") && opened[0].endsWith("/quorvella/INDEX.HTM#1")) << opened[0].toStdString();
    EXPECT_TRUE(opened[1].endsWith("/quorvella/INDEX.HTM#2"));
    EXPECT_TRUE(opened[2].endsWith("/quorvella/INDEX.HTM#3"));
    EXPECT_EQ(opened[3], "open " + f.lblDescription->Caption() + "/");
    EXPECT_EQ(opened[4], "open mailto:" + f.Label2->Caption().mid(QStringLiteral("Email: ").size()));
}
