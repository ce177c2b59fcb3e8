/*
 * Checks the VB-style input controls from outside: a combo box, a picture box, an image, an image
 * list, a text box and a command button. Each test sets properties through the controls' own
 * setters, or sends synthetic Qt events straight to the widget, then reads back text, pixels or
 * indices. Event counts come from lambdas connected to the Click and Change signals, so each
 * expectation on a counter checks which steps raise the event and which stay silent.
 */
#include "tests/support/testenv.h"

#include "platform/vbimagelist.h"
#include "platform/vbinputs.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace platform;

namespace {
void mouse(QWidget* w, QEvent::Type type, QPointF p)
{
    // Only a press reports the left button as held; a release reports none, because Qt's buttons()
    // gives the state after the event.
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
    // Inserted at index 1, so the list reads Blues, Pop, Rock: List(1) is "Pop" and index 2 below
    // is "Rock".
    c.AddItem("Pop", 1);
    EXPECT_EQ(c.ListIndex(), -1);
    EXPECT_EQ(c.Text(), QString());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(c.List(1), "Pop");
    // Index 3 equals ListCount and -1 is below the first entry, so both give an empty string.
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

    // This index change is the third click, so the count after Clear stays at 3.
    c.setListIndex(0);
    c.Clear();
    EXPECT_EQ(c.ListCount(), 0);
    EXPECT_EQ(clicks, 3);  // clearing is not a click
}

TEST(VbPictureTest, DrawingStaysUntilClearedAndImagesClickOnReleaseInside)
{
    VbPictureBox pic("picIcon");
    pic.resize(40, 40);
    // Sampled before any drawing, as the colour to compare against after Cls.
    const QRgb background = pic.Image().pixel(5, 5);
    QPixmap red(8, 8);
    red.fill(Qt::red);
    // The 8 by 8 pixmap at the origin covers (5,5) but not (20,20).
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
    // (60,60) lies outside the 16 by 16 image.
    mouse(&img, QEvent::MouseButtonRelease, {60, 60});  // let go outside
    EXPECT_EQ(clicks, 1);
    mouse(&img, QEvent::MouseButtonRelease, {3, 3});  // no press first
    EXPECT_EQ(clicks, 1);
}

TEST(VbPictureTest, APictureBoxKeepsItsPictureUnderTheDrawingAndADisabledBoxDoesNotClick)
{
    VbPictureBox pic("Picture10");
    pic.resize(30, 30);
    const QRgb background = pic.Image().pixel(25, 25);
    QPixmap blue(10, 10);
    blue.fill(Qt::blue);
    // The 10 by 10 picture colours (5,5), while (25,25) on the 30 by 30 box keeps the background.
    pic.setPicture(blue);
    EXPECT_EQ(QColor(pic.Image().pixel(5, 5)), QColor(Qt::blue));
    EXPECT_EQ(pic.Image().pixel(25, 25), background);
    QPixmap red(4, 4);
    red.fill(Qt::red);
    pic.PaintPicture(red, 0, 0);
    EXPECT_EQ(QColor(pic.Image().pixel(1, 1)), QColor(Qt::red));
    pic.Cls();  // the drawing goes, the picture stays
    EXPECT_EQ(QColor(pic.Image().pixel(1, 1)), QColor(Qt::blue));
    EXPECT_EQ(pic.Picture().toImage(), blue.toImage());

    int clicks = 0;
    QObject::connect(&pic, &VbPictureBox::Click, [&] { ++clicks; });
    // A release alone clicks a picture box, where the image above needed a press first.
    mouse(&pic, QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 1);
    pic.setEnabled(false);
    mouse(&pic, QEvent::MouseButtonRelease, {3, 3});
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(pic.Enabled());
}

TEST(VbImageListTest, PicturesByIndexFromOne)
{
    VbImageList list("ImageList2");
    QPixmap a(2, 2), b(3, 3);
    a.fill(Qt::red);
    b.fill(Qt::green);
    // Setting place 22 before place 2 makes Count 22: the count follows the highest place set, and
    // the places between stay empty.
    list.setListImage(22, a);
    list.setListImage(2, b);
    EXPECT_EQ(list.Count(), 22);
    EXPECT_EQ(list.ListImages(22).toImage(), a.toImage());
    EXPECT_EQ(list.ListImages(2).toImage(), b.toImage());
    EXPECT_TRUE(list.ListImages(1).isNull());   // a place never set
    EXPECT_TRUE(list.ListImages(0).isNull());   // outside the list
    EXPECT_TRUE(list.ListImages(23).isNull());
    list.setListImage(0, a);  // no place 0
    EXPECT_EQ(list.Count(), 22);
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
    // The event carries the text "x", which an unlocked box appends.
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
    // The face is 98 by 36, wider and taller than the 67 by 20 button.
    b.setPicture(face);
    EXPECT_EQ(b.Picture().size(), QSize(98, 36));
    const QImage drawn = b.grab().toImage();
    // Larger than the button: it covers the face up to the edges, not scaled down.
    EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 4), QColor(Qt::blue));
    b.setPicture(QPixmap());
    // With an empty picture the same point is no longer blue.
    EXPECT_NE(b.grab().toImage().pixelColor(b.width() / 2, 4), QColor(Qt::blue));
}
