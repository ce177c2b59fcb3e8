// Input and picture controls of the program's windows: command buttons,
// one-line text boxes, combo boxes, progress bars, frames that group
// controls, picture boxes that keep what is drawn into them, and pictures
// that act as buttons.
#pragma once

#include <QMetaMethod>

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace platform {

class VbCommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit VbCommandButton(const QString& name, const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    bool Enabled() const { return isEnabled(); }
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
    // Presses the button from code: raises Click when it is enabled.
    void PerformClick();
    // The picture of a graphical button: drawn whole, centred on the face
    // under the caption, neither scaled nor moved (a larger picture is cut
    // off by the button's edges). A null picture: a plain button.
    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& p);
signals:
    void Click();
protected:
    void paintEvent(QPaintEvent* e) override;
private:
    QPixmap picture_;
};

// A one-line text box. Locked boxes show their text but do not take edits.
class VbTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit VbTextBox(const QString& name, QWidget* parent = nullptr);
    QString Text() const { return text(); }
    // Sets the text (Change follows when it differs).
    void setTextVb(const QString& t) { setText(t); }
    bool Locked() const { return isReadOnly(); }
    void setLocked(bool on) { setReadOnly(on); }
    int SelStart() const;
    void setSelStart(int pos);
    int SelLength() const;
    void setSelLength(int n);
signals:
    // Raised for every change of the text, by the user or by code.
    void Change();
    void Click();
    void KeyDown(int keyCode, int shift);
protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// A combo box: a drop-down list (no free text) or, when editable, a text box
// with a list. Indexes count from 0; ListIndex -1 means no selection, and
// adding entries never selects one. Click comes when an entry is chosen (by
// the user, or by setting ListIndex); Change when the text is typed or set.
class VbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VbComboBox(const QString& name, QWidget* parent = nullptr);
    VbComboBox(const QString& name, bool editable, QWidget* parent = nullptr);
    void AddItem(const QString& text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    // The text at index, "" when out of range.
    QString List(int index) const;
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int index);
    // The text shown: the selected entry's ("" when none), or the typed text.
    QString Text() const;
    void setTextVb(const QString& t);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
signals:
    void Click();
    void Change();
private:
    bool quiet_ = false;  // adding, clearing and code-set indexes raise no automatic event
};

// A progress bar with the classic control's numbers: Min, Max and Value are
// floating-point; Value is kept inside Min..Max.
class VbProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit VbProgressBar(const QString& name, QWidget* parent = nullptr);
    double Min() const { return min_; }
    double Max() const { return max_; }
    double Value() const { return value_; }
    void setMin(double v);
    void setMax(double v);
    void setValue(double v);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
private:
    void apply();
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
};

// A frame with a caption around a group of controls.
class VbFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit VbFrame(const QString& name, QWidget* parent = nullptr);
    QString Caption() const { return title(); }
    void setCaption(const QString& c) { setTitle(c); }
};

// A picture box: what is drawn into it stays until Cls clears it.
class VbPictureBox : public QWidget {
    Q_OBJECT
public:
    explicit VbPictureBox(const QString& name, QWidget* parent = nullptr);
    // Clears the drawing to the background colour and the box's Picture
    // (the whole box, also one sized while hidden).
    void Cls();
    // Draws a picture with its top-left corner at (x, y) pixels.
    void PaintPicture(const QPixmap& picture, int x, int y);
    // What the box shows now.
    const QImage& Image() const { return canvas_; }
    // The box's own picture, at its top-left corner under whatever is drawn;
    // setting it clears the drawing.
    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& p);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
    bool Enabled() const { return isEnabled(); }
    QSize sizeHint() const override { return {36, 36}; }
    // True while something handles its Click (it is then a button).
    bool HasClickHandler() const { return isSignalConnected(QMetaMethod::fromSignal(&VbPictureBox::Click)); }

    // Text drawing as the classic box prints: at the current position (the
    // top-left corner of the text, pixels) in ForeColor (&H00BBGGRR) and
    // FontSize (points); afterwards the position is at the start of the
    // next line.
    double CurrentX = 0;
    double CurrentY = 0;
    long ForeColor = 0;
    double FontSize = 9;
    void Print(const QString& text);
signals:
    void Click();
    // Button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt; x, y in pixels.
    // MouseMove comes with or without a button held.
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
private:
    QImage canvas_;
    QPixmap picture_;
};

// A picture that is clicked like a button.
class VbImage : public QLabel {
    Q_OBJECT
public:
    explicit VbImage(const QString& name, QWidget* parent = nullptr);
    void setPicture(const QPixmap& p);
    // The icon drawn at size, made when the image is first shown or its
    // picture asked for (an icon that waits until drawn stays unread until then).
    void setPicture(const QIcon& icon, const QSize& size);
    QPixmap Picture() const;
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
    // True while something handles its Click (it is then a button).
    bool HasClickHandler() const { return isSignalConnected(QMetaMethod::fromSignal(&VbImage::Click)); }
signals:
    void Click();
    // As VbPictureBox's mouse events.
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void showEvent(QShowEvent* e) override;
private:
    void makePicture();
    bool pressed_ = false;
    QIcon pendingIcon_;
    QSize pendingSize_;
};

} // namespace platform
