#include "tests/support/testenv.h"

#include "platform/vbinputs.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace platform;

namespace {
void mouse(QWidget* w, QEvent::Type type, QPointF p)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, p, w->mapToGlobal(p), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
} // namespace

TEST(VbComboBoxTest, ADropDownListStartsWithoutSelectionAndClicksOnChange)
{
    VbComboBox c("txtGenre");
    int clicks = 0;
    QObject::connect(&c, &VbComboBox::Click, [&] { ++clicks; });
    c.AddItem("Blues");
    c.AddItem("Rock");
    c.AddItem("Pop", 1);
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.Text(), QString());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(c.List(1), "Pop");
    EXPECT_EQ(c.List(3), "");
    EXPECT_EQ(c.List(-1), "");

    c.setListIndex(2);
    EXPECT_EQ(c.Text(), "Rock");
    EXPECT_EQ(clicks, 1);
    c.setListIndex(9);  // out of range: ignored
    EXPECT_EQ(c.ListIndex(), 2);
    c.setListIndex(-1);
    EXPECT_EQ(c.Text(), QString());
    EXPECT_EQ(clicks, 2);

    c.setListIndex(0);
    c.Clear();
    EXPECT_EQ(c.ListCount(), 0);
    EXPECT_EQ(clicks, 3);  // clearing is not a click
}

TEST(VbPictureTest, DrawingStaysUntilClearedAndImagesClickOnReleaseInside)
{
    VbPictureBox pic("picIcon");
    pic.resize(40, 40);
    const QRgb background = pic.Image().pixel(5, 5);
    QPixmap red(8, 8);
    red.fill(Qt::red);
    pic.PaintPicture(red, 0, 0);
    EXPECT_EQ(QColor(pic.Image().pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(pic.Image().pixel(20, 20), background);
    pic.Cls();
    EXPECT_EQ(pic.Image().pixel(5, 5), background);

    VbImage img("Image3");
    img.resize(16, 16);
    int clicks = 0;
    QObject::connect(&img, &VbImage::Click, [&] { ++clicks; });
    mouse(&img, QEvent::MouseButtonPress, {3, 3});
    mouse(&img, QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 1);
    mouse(&img, QEvent::MouseButtonPress, {3, 3});
    mouse(&img, QEvent::MouseButtonRelease, {60, 60});  // let go outside
    EXPECT_EQ(clicks, 1);
    mouse(&img, QEvent::MouseButtonRelease, {3, 3});  // no press first
    EXPECT_EQ(clicks, 1);
}

TEST(VbTextBoxTest, LockedBoxesKeepTheirTextFromTheUser)
{
    VbTextBox t("txtTitle");
    int changes = 0;
    QObject::connect(&t, &VbTextBox::Change, [&] { ++changes; });
    t.setText("abc");
    EXPECT_EQ(t.Text(), "abc");
    EXPECT_EQ(changes, 1);
    t.setLocked(true);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(&t, &key);
    EXPECT_EQ(t.Text(), "abc");
    t.setLocked(false);
    QApplication::sendEvent(&t, &key);
    EXPECT_EQ(t.Text(), "abcx");
}

TEST(VbCommandButtonTest, APictureIsDrawnWholeInTheMiddleOfTheFace)
{
    VbCommandButton b("Command1", "载入");
    b.resize(67, 20);
    QPixmap face(98, 36);
    face.fill(Qt::blue);
    b.setPicture(face);
    EXPECT_EQ(b.Picture().size(), QSize(98, 36));
    const QImage drawn = b.grab().toImage();
    // Larger than the button: it covers the face up to the edges, not scaled down.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 4), QColor(Qt::blue));
    b.setPicture(QPixmap());
    EXPECT_NE(b.grab().toImage().pixelColor(b.width() / 2, 4), QColor(Qt::blue));
}
