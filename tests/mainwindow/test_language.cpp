// The language switch of the main window: 选项 › Language › English / 中文
// recaption every keyed control from the language file, seed the file with
// the captions it lacks, and keep the choice across starts.
#include "tests/mainwindow/startup_fixture.h"
#include "tests/support/httpserver.h"
#include "tests/support/userinput.h"

#include "core/language.h"
#include "core/settingkeys.h"
#include "mainwindow/webcommands.h"
#include "platform/profile.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "tools/testfilenumber.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAccessible>
#include <QHash>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpServer>
#include <utime.h>

using namespace platform;

namespace {

// The control of a key, found the way a reader of the window would: the one
// object of that name under the window.
QObject* controlOf(CReal& r, const QString& key)
{
    const QList<QObject*> all = r.findChildren<QObject*>(key.trimmed());
    return all.size() == 1 ? all.first() : nullptr;
}

QString captionOf(QObject* o)
{
    if (auto* m = qobject_cast<VbMenu*>(o)) return m->Caption();
    if (auto* l = qobject_cast<VbLabel*>(o)) return l->Caption();
    if (auto* b = qobject_cast<VbCommandButton*>(o)) return b->Caption();
    if (auto* t = qobject_cast<VbTextBox*>(o)) return t->Text();
    return QStringLiteral("<no caption>");
}

// Key -> caption of every keyed control.
QHash<QString, QString> captions(CReal& r)
{
    QHash<QString, QString> out;
    for (const QString& key : CReal::LanguageKeys()) out.insert(key, captionOf(controlOf(r, key)));
    return out;
}

// The keys of one section of a profile file, as written.
QStringList keysOfSection(const QString& path, const QString& section)
{
    QStringList lines;
    ReadAnsiLines(path, &lines);
    QStringList keys;
    bool in = false;
    for (const QString& line : lines) {
        if (line.startsWith(u'[')) {
            in = line == u'[' + section + u']';
            continue;
        }
        if (in && line.contains(u'=')) keys << line.section(u'=', 0, 0);
    }
    return keys;
}

QString shippedFile() { return qEnvironmentVariable("QUORVELLA_BINARY_DIR") + "/share/quorvella/language.dat"; }

// The menu-bar labels stand 20 pixels apart, from Label4's own place.
void expectPackedMenuBar(CReal& r, int label4Left)
{
    EXPECT_EQ(r.Label4->x(), label4Left);
    const QList<VbLabel*> bar{r.Label4, r.Label6, r.Label7, r.Label8, r.Label9};
    for (int i = 1; i < bar.size(); ++i) {
        EXPECT_EQ(bar[i]->x(), bar[i - 1]->x() + bar[i - 1]->width() + 20) << bar[i]->objectName().toStdString();
        EXPECT_GE(bar[i - 1]->width(), bar[i - 1]->fontMetrics().horizontalAdvance(bar[i - 1]->Caption()));
    }
}

// A fresh bare main window for each test, its language file in the program folder.
class LanguageTest : public StartUpTest {
protected:
    void SetUp() override
    {
        StartUpTest::SetUp();
        core::LanguageFilePath() = prog("language.dat");
        r = &real();
    }
    CReal* r = nullptr;
    QString file() const { return core::LanguageFilePath(); }
};

} // namespace

TEST(LanguageFile, ShipsAnEnglishCaptionForEveryKeyAndTheDesignCaptionsInChinese)
{
    const QString path = shippedFile();
    ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
    const QByteArray bytes = testenv::ReadFile(path);
    EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "UTF-8";
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "every line ends CR LF";

    QStringList trimmed;
    for (const QString& k : CReal::LanguageKeys()) trimmed << k.trimmed();
    EXPECT_EQ(keysOfSection(path, "CHINESE"), trimmed);
    EXPECT_EQ(keysOfSection(path, "ENGLISH"), trimmed);

    CReal& design = real();  // a window that was never switched
    const QRegularExpression chinese(QStringLiteral("[\\x{3000}-\\x{9FFF}]"));
    for (const QString& key : CReal::LanguageKeys()) {
        const QString zh = GetProfileString("CHINESE", key, "", path);
        const QString en = GetProfileString("ENGLISH", key, "", path);
        EXPECT_EQ(zh, captionOf(controlOf(design, key))) << key.toStdString();
        EXPECT_FALSE(en.isEmpty()) << key.toStdString();
        EXPECT_FALSE(en.contains(chinese)) << key.toStdString() << " " << en.toStdString();
    }
}

TEST_F(LanguageTest, TheShippedFileSwitchesEveryControlToEnglishAndBackToTheExactChinese)
{
    core::SetUpLanguageFile();  // copies the shipped file into the empty program folder
    ASSERT_EQ(testenv::ReadFile(file()), testenv::ReadFile(shippedFile()));
    const QByteArray shipped = testenv::ReadFile(file());
    const QHash<QString, QString> design = captions(*r);
    const int label4Left = r->Label4->x();
    for (const QString& key : CReal::LanguageKeys()) ASSERT_NE(controlOf(*r, key), nullptr) << key.toStdString();
    r->Command7->setAccessibleName(QStringLiteral("搜索"));

    testenv::Choose(r->Menu_English);
    EXPECT_EQ(GetProgramSetting("选项设置", "Language"), "english");
    for (const QString& key : CReal::LanguageKeys()) {
        const QString english = GetProfileString("ENGLISH", key, "", file());
        EXPECT_EQ(captionOf(controlOf(*r, key)), english) << key.toStdString();
        EXPECT_NE(english, design.value(key)) << key.toStdString();
    }
    expectPackedMenuBar(*r, label4Left);
    // Names follow the captions, also a name given to the control itself.
    for (QWidget* w : std::initializer_list<QWidget*>{r->Command7, r->Label10, r->Label2}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), captionOf(w)) << w->objectName().toStdString();
    }
    EXPECT_EQ(r->Label2->buddy(), r->Combo1);
    // Items outside the table stay as they are.
    EXPECT_EQ(r->Menu_Pause->Caption(), QStringLiteral("播放(Play)"));
    EXPECT_EQ(r->Menu_English->Caption(), "English");
    EXPECT_EQ(r->menu更改标题栏皮肤->Caption(), QStringLiteral("更改标题栏皮肤"));
    EXPECT_FALSE(r->Menu_English->Checked());

    testenv::Choose(r->Menu_Chinese);
    EXPECT_EQ(GetProgramSetting("选项设置", "Language"), "chinese");
    EXPECT_EQ(captions(*r), design);
    expectPackedMenuBar(*r, label4Left);
    // A complete file is only read.
    EXPECT_EQ(testenv::ReadFile(file()), shipped);
}

TEST_F(LanguageTest, WithoutALanguageFileTheFirstSwitchStoresTheCaptionsShown)
{
    ASSERT_FALSE(QFile::exists(file()));
    const QHash<QString, QString> design = captions(*r);

    testenv::Choose(r->Menu_English);
    EXPECT_EQ(captions(*r), design);  // the window looks unchanged
    EXPECT_EQ(GetProgramSetting("选项设置", "Language"), "english");
    QStringList trimmed;
    for (const QString& k : CReal::LanguageKeys()) trimmed << k.trimmed();
    EXPECT_EQ(keysOfSection(file(), "ENGLISH"), trimmed);
    EXPECT_TRUE(keysOfSection(file(), "CHINESE").isEmpty());
    for (const QString& key : CReal::LanguageKeys())
        EXPECT_EQ(GetProfileString("ENGLISH", key, "", file()), design.value(key)) << key.toStdString();

    // Translated by hand afterwards, the file takes effect on the next switch.
    WriteProfileString("ENGLISH", "Label9", "Options", file());
    testenv::Choose(r->Menu_English);
    EXPECT_EQ(r->Label9->Caption(), "Options");
    // A section missing in turn is seeded with what the window shows now.
    testenv::Choose(r->Menu_Chinese);
    EXPECT_EQ(r->Label9->Caption(), "Options");
    EXPECT_EQ(GetProfileString("CHINESE", "Label9", "", file()), "Options");
    EXPECT_EQ(keysOfSection(file(), "CHINESE"), trimmed);
}

TEST_F(LanguageTest, EmptyValuesAndTheSearchBoxTakeWhatTheControlShows)
{
    testenv::WriteFile(file(), "[ENGLISH]\r\nLabel4=\r\nCommand9=Find\r\n");
    r->Text1->setTextVb(QStringLiteral("周杰伦"));  // typed by the user
    testenv::Choose(r->Menu_English);
    EXPECT_EQ(r->Label4->Caption(), QStringLiteral("加载点歌单"));
    EXPECT_EQ(GetProfileString("ENGLISH", "Label4", "", file()), QStringLiteral("加载点歌单"));
    EXPECT_EQ(r->Text1->Text(), QStringLiteral("周杰伦"));
    EXPECT_EQ(GetProfileString("ENGLISH", "Text1", "", file()), QStringLiteral("周杰伦"));
    EXPECT_EQ(r->Command9->Caption(), "Find");

    // With the key present, the box shows the file's text whatever was typed.
    WriteProfileString("ENGLISH", "Text1", "Type words to find", file());
    r->Text1->setTextVb(QStringLiteral("abc"));
    testenv::Choose(r->Menu_English);
    EXPECT_EQ(r->Text1->Text(), "Type words to find");
}

// ---------------------------------------------------------------- through start-up

TEST_F(StartUpTest, TheLanguageChoiceSurvivesARestartWithAnEmptyProgramFolder)
{
    ASSERT_TRUE(QDir(ProgramFolder()).isEmpty());
    CReal* r = &start();
    EXPECT_EQ(testenv::ReadFile(prog("language.dat")), testenv::ReadFile(shippedFile()));
    EXPECT_EQ(r->Label4->Caption(), QStringLiteral("加载点歌单"));

    testenv::Choose(r->Menu_English);
    EXPECT_EQ(r->Label4->Caption(), GetProfileString("ENGLISH", "Label4", "", shippedFile()));
    r = &restart();
    EXPECT_EQ(messages, 0) << message.toStdString();
    EXPECT_EQ(r->Label9->Caption(), GetProfileString("ENGLISH", "Label9", "", shippedFile()));
    EXPECT_EQ(r->Command7->Caption(), GetProfileString("ENGLISH", "Command7", "", shippedFile()));
    // The stored-list items take the favourites' node names in English.
    EXPECT_EQ(r->Menu_Load1->Caption(), QStringLiteral("Load『") + r->TreeView1->Node(2)->text(0) + QStringLiteral("』"));
    EXPECT_EQ(r->Menu_MyLove->Caption(), QStringLiteral("Save To『") + r->TreeView1->Node(2)->text(0) + QStringLiteral("』"));

    testenv::Choose(r->Menu_Chinese);
    r = &restart();
    EXPECT_EQ(r->Label9->Caption(), QStringLiteral("选项"));
    EXPECT_EQ(r->Menu_Load1->Caption(), QStringLiteral("加载『") + r->TreeView1->Node(2)->text(0) + QStringLiteral("』"));
}

TEST_F(StartUpTest, AProgramFolderWithItsOwnLanguageFileKeepsIt)
{
    writeProg("Language.DAT", "[ENGLISH]\r\nLabel9=Settings\r\n");
    setOption("Language", "english");
    CReal& r = start();
    EXPECT_EQ(r.Label9->Caption(), "Settings");
    EXPECT_FALSE(QFile::exists(prog("language.dat")));  // matched without regard to case
    EXPECT_EQ(core::LanguageFilePath(), prog("Language.DAT"));
}

TEST_F(StartUpTest, EveryEnglishCaptionFitsItsControl)
{
    setOption("Language", "english");
    CReal& r = start();
    // Both panels open: every keyed control has its place.
    core::PS().RightPanelShown = true;
    core::PS().LowerPanelShown = true;
    r.ResizeRealForm();
    r.show();
    QCoreApplication::processEvents();
    int checked = 0;
    for (const QString& key : CReal::LanguageKeys()) {
        auto* w = qobject_cast<QWidget*>(controlOf(r, key));
        if (!w || qobject_cast<VbTextBox*>(w) || !w->isVisibleTo(&r)) continue;
        ++checked;
        const int text = w->fontMetrics().horizontalAdvance(captionOf(w));
        const int room = qobject_cast<VbCommandButton*>(w) ? w->width() - 6 : w->width();
        EXPECT_LE(text, room) << key.toStdString() << " \"" << captionOf(w).toStdString() << "\"";
        // Nor does the control reach past its parent's sides.
        const QRect inParent = w->geometry();
        EXPECT_GE(inParent.left(), 0) << key.toStdString();
        EXPECT_LE(inParent.right(), w->parentWidget()->width() - 1) << key.toStdString();
    }
    EXPECT_GT(checked, 0);
    r.hide();  // no fade-out on the way out
}

// ---------------------------------------------------------------- the toolkit's own texts

namespace {

// What the toolkit shows of itself in the program at a moment: the buttons
// of the question the version check asks, the reason a page fetch from a
// closed port gives, and a file's time in the file-information box.
struct ToolkitTexts {
    QStringList buttons;
    QString refusal;
    QString modified;
    bool modifiedWhole = false;  // the box shows the time whole
};

ToolkitTexts lookAt(CReal& r, const QString& closedPage, const QString& file)
{
    ToolkitTexts seen;

    // A real message box: outside the test mode's stand-in, read and answered No.
    const QByteArray testMode = qgetenv("QUORVELLA_TEST");
    qunsetenv("QUORVELLA_TEST");
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        box->button(QMessageBox::No)->click();
    });
    answer.start(10);
    testenv::Choose(r.menu查看最新版本);
    answer.stop();
    qputenv("QUORVELLA_TEST", testMode);

    CTestFileNumber& links = TestFileNumber();
    links.Option2->setValue(true);
    links.Text1->setText(closedPage);
    links.Command1->click();
    seen.refusal = links.Label1->Caption();
    links.Unload();

    r.List1->Clear();
    r.List1->AddItem(file);
    r.List1->setListIndex(0);
    VbTextBox* box = r.txtModified;
    seen.modified = box->Text();
    box->setCursorPosition(0);
    seen.modifiedWhole = box->cursorPositionAt(QPoint(box->width() - 3, box->height() / 2)) == seen.modified.size();
    return seen;
}

} // namespace

TEST_F(StartUpTest, TheToolkitsOwnTextsAndFileTimesFollowTheLanguage)
{
    testhttp::Server update;
    update.route("/quorvella/vertion.txt", testhttp::Response::Fixed("99.0.0"));
    setOption("Language", "chinese");
    core::kUpdateHost.Save(QStringLiteral("127.0.0.1"));
    core::kUpdatePort.Save(QString::number(update.port()));
    webcmd::OwnVersion() = {5, 4, 1260};
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPage = QStringLiteral("http://127.0.0.1:%1/page.htm").arg(closed.serverPort());
    closed.close();
    const QString file = testenv::WriteFile(testenv::Root() + "/times/song.mp3", "not really an mp3");
    const QDateTime when(QDate(2004, 3, 5), QTime(14, 7, 9));
    utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
    ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);

    struct Expected {
        QStringList buttons;
        QString refusal;
    };
    const Expected chinese{{QStringLiteral("是(&Y)"), QStringLiteral("否(&N)")}, QStringLiteral("下载出错！连接被拒绝")};
    const Expected english{{QStringLiteral("&Yes"), QStringLiteral("&No")}, QStringLiteral("下载出错！Connection refused")};
    const QRegularExpression chineseTime(QStringLiteral("^2004(年3月5日星期五|/3/5) 14:07:09$"));
    const QRegularExpression englishTime(QStringLiteral("^(Friday, March 5, 2004|3/5/2004) 2:07:09\\sPM$"));
    struct Step {
        const char* name;
        std::function<CReal&()> reach;
        const Expected& expected;
        const QRegularExpression& time;
    } steps[] = {
        {"a fresh start in Chinese", [&]() -> CReal& { return start(); }, chinese, chineseTime},
        {"switched to English", [&]() -> CReal& { testenv::Choose(real().Menu_English); return real(); }, english, englishTime},
        {"started again in English", [&]() -> CReal& { return restart(); }, english, englishTime},
        {"switched back to Chinese", [&]() -> CReal& { testenv::Choose(real().Menu_Chinese); return real(); }, chinese, chineseTime},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        CReal& r = step.reach();
        const ToolkitTexts seen = lookAt(r, closedPage, file);
        EXPECT_EQ(seen.buttons, step.expected.buttons);
        EXPECT_EQ(seen.refusal, step.expected.refusal);
        EXPECT_TRUE(step.time.match(seen.modified).hasMatch()) << seen.modified.toStdString();
        EXPECT_TRUE(seen.modifiedWhole) << seen.modified.toStdString();
    }
}
