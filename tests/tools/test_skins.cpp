// The skin maker and the title-skin chooser on the test display: skins are
// grabbed from the real screen, saved as bitmaps in the program folder and
// put on the main window at once; title looks are stored and come back with
// the next start. Either dialog brings the main window back when it closes.
#include "tests/mainwindow/startup_fixture.h"
#include "tests/support/pictures.h"
#include "tests/support/userinput.h"

#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "tools/skinmake.h"
#include "tools/skinpic.h"

#include <QCursor>
#include <csignal>
#include <sys/resource.h>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

using namespace platform;

namespace {

// A tile whose every pixel differs from its neighbours, so a shifted or
// scaled copy cannot pass for it.
QImage patternTile(int w, int h)
{
    QImage t(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y * 11 + 90) % 256));
    return t;
}

// The first pixel where `image` differs from the tile repeated from `origin`; "" when none.
QString differenceFromTiling(const QImage& image, const QImage& tile, QPoint origin = {})
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int tx = ((x + origin.x()) % tile.width() + tile.width()) % tile.width();
            const int ty = ((y + origin.y()) % tile.height() + tile.height()) % tile.height();
            if (image.pixelColor(x, y) != tile.pixelColor(tx, ty))
                return QStringLiteral("(%1, %2)").arg(x).arg(y);
        }
    return {};
}

bool samePixels(const QPixmap& a, const QPixmap& b)
{
    return a.toImage().convertToFormat(QImage::Format_RGB32) == b.toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the pointer last moved over a widget, as the widget was told.
class MovesSeen : public QObject {
public:
    explicit MovesSeen(QWidget* w) { w->installEventFilter(this); }
    QPoint last{-1, -1};
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseMove) last = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
        return false;
    }
};

QList<VbCommandButton*> faceButtons(CReal& r)
{
    return {r.Command1, r.Command2, r.Command3, r.Command4, r.Command5,
            r.Command7, r.Command8, r.Command9, r.Command10, r.Command11};
}

class SkinsTest : public StartUpTest {
protected:
    void SetUp() override
    {
        REQUIRE_SERVICES();
        StartUpTest::SetUp();
        QCursor::setPos(0, 0);  // away from the dialogs, so no tip shows over them
        r = &real();
        r->Move(3000, 1500, 6800, 5900);
        r->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(r));
    }
    void TearDown() override
    {
        UnloadForm<CSkinMake>();
        UnloadForm<CSkinPic>();
        if (CReal* w = FormIfLoaded<CReal>()) w->hide();  // no fade-out on the way out
        StartUpTest::TearDown();
    }

    // Opens the skin maker through the options menu and shows the tile folder.
    CSkinMake& openSkinMaker(const QString& folder)
    {
        testenv::Choose(r->Menu_定制皮肤);
        EXPECT_EQ(r->Top(), -r->Height());
        EXPECT_TRUE(FormLoaded<CSkinMake>());
        CSkinMake& d = SkinMake();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.Dir1->setPath(folder);
        return d;
    }
    static void chooseFile(CSkinMake& d, const QString& name)
    {
        const int i = static_cast<int>(d.File1->Names().indexOf(name));
        ASSERT_GE(i, 0) << name.toStdString();
        d.File1->setListIndex(i);
    }
    // Waits until the main window is back in view.
    bool mainWindowBack() { return testenv::WaitFor([this] { return r->Top() >= 20; }); }

    // The user's own pictures, in the home each test has fresh.
    static QString home() { return QDir::homePath(); }
    static QString tiles() { return home() + "/tiles"; }
    static void writeTile(const QString& name, const QImage& image)
    {
        QDir().mkpath(tiles());
        ASSERT_TRUE(image.save(tiles() + u'/' + name, "BMP"));
    }

    CReal* r = nullptr;
};

} // namespace

// ---------------------------------------------------------------- the skin maker

TEST_F(SkinsTest, TheBackgroundSkinIsTheChosenPictureTiledAndIsAppliedAtOnce)
{
    const QImage tile = patternTile(7, 5);
    writeTile("tile.bmp", tile);
    testenv::WriteFile(tiles() + "/broken.jpg", "not a picture");
    CSkinMake& d = openSkinMaker(tiles());
    EXPECT_EQ(d.File1->Names(), (QStringList{"broken.jpg", "tile.bmp"}));

    // A file that is no picture keeps the tile there is, and says so.
    chooseFile(d, "broken.jpg");
    EXPECT_EQ(d.Caption(), QStringLiteral("无法作为图片打开：") + tiles() + "/broken.jpg");
    EXPECT_EQ(QSize(d.TileWidth, d.TileHeight), QSize(134, 117));

    chooseFile(d, "tile.bmp");
    EXPECT_EQ(d.Caption(), tiles() + "/tile.bmp");
    EXPECT_EQ(QSize(d.TileWidth, d.TileHeight), QSize(7, 5));
    EXPECT_EQ(differenceFromTiling(d.Picture2->Image().copy(0, 0, 300, 200), tile), "");

    d.Command1->click();
    const QImage skin(prog("Skin.bmp"));
    ASSERT_FALSE(skin.isNull());
    EXPECT_EQ(skin.size(), QSize(699, 400));
    EXPECT_EQ(differenceFromTiling(skin, tile), "");
    EXPECT_EQ(r->Picture().toImage().convertToFormat(QImage::Format_RGB32), skin.convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(FormLoaded<CSkinMake>());
    EXPECT_TRUE(mainWindowBack());

    // The next start takes it as the window's background.
    CReal& again = restart();
    EXPECT_EQ(again.Picture().toImage().convertToFormat(QImage::Format_RGB32), skin.convertToFormat(QImage::Format_RGB32));
}

TEST_F(SkinsTest, TheFolderListOpensAFolderByDoubleClickOrEnter)
{
    const QString top = home() + "/browse";
    QDir().mkpath(top + "/more");
    ASSERT_TRUE(patternTile(3, 3).save(top + "/tile.bmp", "BMP"));
    ASSERT_TRUE(patternTile(4, 4).save(top + "/more/other.bmp", "BMP"));
    CSkinMake& d = openSkinMaker(home());
    auto rowOf = [&](const QString& name) {
        const QList<QListWidgetItem*> found = d.Dir1->findItems(name, Qt::MatchEndsWith);
        return found.isEmpty() ? QRect() : d.Dir1->visualItemRect(found.first());
    };

    // A click only highlights; a double-click opens, and the pictures follow.
    QRect row = rowOf(QStringLiteral(" browse"));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(d.Dir1->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(d.Dir1->Path(), home());
    QTest::mouseDClick(d.Dir1->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(d.Dir1->Path(), top);
    EXPECT_EQ(d.File1->Names(), QStringList{"tile.bmp"});

    // The keyboard: down to the sub-folder, Enter opens it.
    d.Dir1->setFocus();
    const QRect more = rowOf(QStringLiteral(" more"));
    ASSERT_TRUE(more.isValid());
    while (d.Dir1->currentRow() < d.Dir1->row(d.Dir1->itemAt(more.center()))) QTest::keyClick(d.Dir1, Qt::Key_Down);
    EXPECT_EQ(d.Dir1->Path(), top);
    QTest::keyClick(d.Dir1, Qt::Key_Return);
    EXPECT_EQ(d.Dir1->Path(), top + "/more");
    EXPECT_EQ(d.File1->Names(), QStringList{"other.bmp"});
}

TEST_F(SkinsTest, TheButtonFaceIsTheScreenUnderThePointerOnAllTenButtons)
{
    const QImage tile = patternTile(61, 43);
    writeTile("tile.bmp", tile);
    CSkinMake& d = openSkinMaker(tiles());
    chooseFile(d, "tile.bmp");

    // Moving over the canvas copies nothing until the face box is clicked.
    const QPoint canvas = d.Picture2->mapToGlobal(QPoint(0, 0));
    const QPoint over = canvas + QPoint(200, 150);
    MovesSeen moves(d.Picture2);
    QCursor::setPos(over);
    ASSERT_TRUE(testenv::WaitFor([&] { return moves.last == over; })) << "the canvas never saw the pointer";
    EXPECT_FALSE(d.PickingButtonFace);
    EXPECT_EQ(d.Caption(), tiles() + "/tile.bmp");

    QTest::mouseClick(d.Picture4, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(d.PickingButtonFace);
    QCursor::setPos(over + QPoint(1, 1));
    const QPoint source = over + QPoint(1, 1) - QPoint(49, 18);
    ASSERT_TRUE(testenv::WaitFor([&] { return d.Caption() == QStringLiteral("%1 * %2").arg(source.x()).arg(source.y()); }))
        << d.Caption().toStdString();
    QTest::mouseClick(d.Picture2, Qt::LeftButton, {}, d.Picture2->mapFromGlobal(over + QPoint(1, 1)));
    EXPECT_FALSE(d.PickingButtonFace);
    // The face stays when the pointer moves on.
    QCursor::setPos(over + QPoint(40, 30));
    ASSERT_TRUE(testenv::WaitFor([&] { return moves.last == over + QPoint(40, 30); }));

    d.Command3->click();
    const QImage face(prog("ButtonSkin.bmp"));
    ASSERT_FALSE(face.isNull());
    EXPECT_EQ(face.size(), QSize(98, 36));
    EXPECT_EQ(differenceFromTiling(face, tile, source - canvas), "");
    for (VbCommandButton* b : faceButtons(*r))
        EXPECT_EQ(b->Picture().toImage().convertToFormat(QImage::Format_RGB32), face.convertToFormat(QImage::Format_RGB32))
            << b->objectName().toStdString();
    EXPECT_FALSE(FormLoaded<CSkinMake>());
    EXPECT_TRUE(mainWindowBack());
}

TEST_F(SkinsTest, TheFacePickKeepsItsSourceInsideTheScreen)
{
    CSkinMake& d = openSkinMaker(tiles());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = d.Picture4->width(), h = d.Picture4->height();
    struct { QPoint pointer; QPoint source; } cases[] = {
        {{400, 300}, {400 - w / 2, 300 - h / 2}},
        {{3, 2}, {0, 0}},  // near the top-left corner: the screen's corner
        {{30, 10}, {0, 0}},  // not 5 pixels in, but centred the box would stick out
        {{screen.width() - 1, screen.height() - 1}, {screen.width() - w, screen.height() - h}},
        {{900, 700}, {900 - w / 2, 700 - h / 2}},  // right of the old 800 x 600 band
    };
    for (const auto& c : cases) {
        QCursor::setPos(c.pointer);
        ASSERT_TRUE(testenv::WaitFor([&] { return QCursor::pos() == c.pointer; }));
        d.PickButtonFace();
        EXPECT_EQ(d.Caption(), QStringLiteral("%1 * %2").arg(c.source.x()).arg(c.source.y()))
            << c.pointer.x() << "," << c.pointer.y();
    }
}

// Both saves fail (the files may not grow past a few bytes): the skin the
// window wore before stays, on disk and on screen, and the dialog stays open.
TEST_F(SkinsTest, AFailedSaveKeepsTheOldFileAndLookAndTheDialogOpen)
{
    writeTile("old.bmp", patternTile(9, 9));
    writeTile("new.bmp", patternTile(5, 7));
    chooseFile(openSkinMaker(tiles()), "old.bmp");
    SkinMake().Command1->click();
    ASSERT_FALSE(FormLoaded<CSkinMake>());
    ASSERT_TRUE(mainWindowBack());
    const QByteArray oldSkin = testenv::ReadFile(prog("Skin.bmp"));
    ASSERT_FALSE(oldSkin.isEmpty());
    const QImage oldLook = r->Picture().toImage();
    testenv::WriteFile(prog("ButtonSkin.bmp"), "old face");
    const QImage oldFace = r->Command1->Picture().toImage();

    CSkinMake& d = openSkinMaker(tiles());
    chooseFile(d, "new.bmp");
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old;
    lim.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    d.Command1->click();
    const QString skinFailure = d.Caption();
    // The face is smaller than a save file's buffer: its write fails only when the buffer is written out.
    d.Command3->click();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(FormLoaded<CSkinMake>());
    EXPECT_TRUE(skinFailure.startsWith(QStringLiteral("无法保存皮肤文件："))) << skinFailure.toStdString();
    EXPECT_TRUE(d.Caption().startsWith(QStringLiteral("无法保存皮肤文件："))) << d.Caption().toStdString();
    EXPECT_EQ(r->Label5->Caption(), d.Caption());
    EXPECT_TRUE(testenv::ReadFile(prog("Skin.bmp")) == oldSkin);
    EXPECT_EQ(testenv::ReadFile(prog("ButtonSkin.bmp")), "old face");
    EXPECT_EQ(r->Picture().toImage(), oldLook);
    EXPECT_EQ(r->Command1->Picture().toImage(), oldFace);
    // The dialog is back as it was: the canvas beside the lists.
    EXPECT_EQ(d.Picture2->x(), d.File1->x() + d.File1->width() + 3);
    EXPECT_EQ(r->Top(), -r->Height());  // still out of sight while the dialog is open
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(ProgramFolder()).entryList({"Skin*", "ButtonSkin*"}, QDir::Files),
              (QStringList{"ButtonSkin.bmp", "Skin.bmp"}));

    d.Command2->click();
    EXPECT_FALSE(FormLoaded<CSkinMake>());
    EXPECT_TRUE(mainWindowBack());
}

TEST_F(SkinsTest, ClosingEitherDialogBringsTheMainWindowBack)
{
    openSkinMaker(tiles()).close();
    EXPECT_FALSE(FormLoaded<CSkinMake>());
    EXPECT_TRUE(mainWindowBack());

    testenv::Choose(r->menu更改标题栏皮肤);
    EXPECT_EQ(r->Top(), -r->Height());
    SkinPic().close();
    EXPECT_TRUE(mainWindowBack());

    testenv::Choose(r->menu更改标题栏皮肤);
    SkinPic().Command1->click();
    EXPECT_FALSE(FormLoaded<CSkinPic>());
    EXPECT_TRUE(mainWindowBack());
}

// ---------------------------------------------------------------- the time display

// The "/" between the position and the length belongs to the time display:
// it shows on the design background and on a user's own background skin.
TEST_F(SkinsTest, TheTimeDisplayShowsItsSlashOnEveryBackground)
{
    const struct {
        const char* name;
        QColor skin;  // invalid: no Skin.bmp
    } cases[] = {
        {"the design background", QColor()},
        {"a plain light skin", QColor(0xE8, 0xD8, 0xA0)},
        {"a plain grey skin", QColor(0xA0, 0xA0, 0xA0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(prog("Skin.bmp"));
        if (c.skin.isValid()) {
            QImage skin(700, 400, QImage::Format_RGB32);
            skin.fill(c.skin);
            ASSERT_TRUE(skin.save(prog("Skin.bmp"), "BMP"));
        }
        CReal& w = restart();
        ASSERT_EQ(messages, 0) << message.toStdString();
        ASSERT_EQ(w.Picture().isNull(), !c.skin.isValid());
        w.Move(3000, 1500, 6800, 3000);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.Label_CurPosition->setCaption(QStringLiteral("00:01:05"));
        w.Label_SongLeng->setCaption(QStringLiteral("00:03:20"));

        // The screen between the two readouts: its ground, and the pixels
        // that stand out from it.
        const QPoint from = w.Label_CurPosition->mapToGlobal(QPoint(w.Label_CurPosition->width(), 0));
        const QPoint to = w.Label_SongLeng->mapToGlobal(QPoint(0, w.Label_SongLeng->height()));
        const QRect gap(from, to - QPoint(1, 1));
        ASSERT_GE(gap.width(), 3);
        int marks = 0;
        EXPECT_TRUE(testenv::WaitFor(
            [&] {
                const QImage seen = testenv::ScreenArea(gap);
                QHash<QRgb, int> counts;
                for (int y = 0; y < seen.height(); ++y)
                    for (int x = 0; x < seen.width(); ++x) ++counts[seen.pixel(x, y)];
                QRgb ground = 0;
                for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                    if (it.value() > counts.value(ground)) ground = it.key();
                marks = 0;
                for (int y = 0; y < seen.height(); ++y)
                    for (int x = 0; x < seen.width(); ++x) {
                        const QRgb p = seen.pixel(x, y);
                        if (std::abs(qGray(p) - qGray(ground)) >= 80) ++marks;
                    }
                return marks >= 5;
            }))
            << "pixels of a slash between the times: " << marks;
        w.hide();
    }
}

// ---------------------------------------------------------------- the title-skin chooser

namespace {
// Which look's pictures the title bar shows: 0..3, or -1 for none of them.
int titleLook(CReal& r)
{
    for (int look = 0; look < 4; ++look)
        if (samePixels(r.imgTitleLeft->pixmap(), TitleSkinPicture(look, 0)) &&
            samePixels(r.imgTitleMain->pixmap(), TitleSkinPicture(look, 1)) &&
            samePixels(r.imgTitleRight->pixmap(), TitleSkinPicture(look, 2)))
            return look;
    return -1;
}
} // namespace

TEST_F(SkinsTest, AChosenTitleLookShowsAtOnceAndComesBackWithTheNextStart)
{
    EXPECT_EQ(titleLook(*r), 0);  // the window's own design is the blue look
    testenv::Choose(r->menu更改标题栏皮肤);
    CSkinPic& d = SkinPic();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_TRUE(d.Option1[0]->Value());
    for (int look = 0; look < 4; ++look) {
        EXPECT_EQ(d.Image(3 * look + 1)->pixmap().size(), QSize(25, 35));
        EXPECT_EQ(d.Image(3 * look + 2)->pixmap().size(), QSize(4, 35));
        EXPECT_EQ(d.Image(3 * look + 3)->pixmap().size(), QSize(25, 35));
    }

    QTest::mouseClick(d.Option1[3], Qt::LeftButton, {}, QPoint(5, d.Option1[3]->height() / 2));
    EXPECT_EQ(GetProgramSetting("皮肤", "标题"), "3");
    EXPECT_TRUE(FormLoaded<CSkinPic>());
    EXPECT_EQ(titleLook(*r), 3);  // before the dialog closes
    d.Command1->click();
    EXPECT_TRUE(mainWindowBack());

    CReal& again = restart();
    EXPECT_EQ(titleLook(again), 3);
    EXPECT_FALSE(FormLoaded<CSkinPic>());
}

TEST_F(SkinsTest, TheStartUpLoadOfTheChooserLeavesTheWindowWhereItIs)
{
    SaveProgramSetting("皮肤", "标题", "1");
    r->setTop(0);
    LoadAndUnloadSkinPic();
    testenv::WaitFor(nullptr, 50);  // time for anything that would move it
    EXPECT_EQ(titleLook(*r), 1);
    EXPECT_EQ(r->Top(), 0);
    EXPECT_FALSE(FormLoaded<CSkinPic>());
}

TEST_F(SkinsTest, AStoredTitleThatNamesNoLookChangesNothing)
{
    SaveProgramSetting("皮肤", "标题", "2");
    LoadAndUnloadSkinPic();
    ASSERT_EQ(titleLook(*r), 2);
    for (const char* stored : {"4", "-1", "abc", "", " 1x", "1.5"}) {
        SaveProgramSetting("皮肤", "标题", stored);
        CSkinPic& d = SkinPic();
        EXPECT_TRUE(d.Option1[0]->Value()) << stored;  // the design's choice stands
        EXPECT_EQ(titleLook(*r), 2) << stored;
        d.换标题皮肤();
        EXPECT_EQ(titleLook(*r), 2) << stored;
        UnloadForm<CSkinPic>();
    }
}
