// Input and picture controls: a one-line text box, a drop-down list, a
// frame that groups controls, a picture box that keeps what is drawn into
// it, and a picture that acts as a button.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QWidget>

namespace platform {

// A one-line text box. Locked boxes show their text but do not take edits.
class VbTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit VbTextBox(const QString& name, QWidget* parent = nullptr);
    QString Text() const { return text(); }
    bool Locked() const { return isReadOnly(); }
    void setLocked(bool on) { setReadOnly(on); }
signals:
    // Raised for every change of the text, by the user or by code.
    void Change();
};

// A drop-down list (no free text). Indexes count from 0; ListIndex -1 means
// no selection.
class VbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VbComboBox(const QString& name, QWidget* parent = nullptr);
    void AddItem(const QString& text, int index = -1);
    void Clear();
    // The text at index, "" when out of range.
    QString List(int index) const;
    int ListCount() const { return count(); }
    int ListIndex() const { return currentIndex(); }
    // Selects index (or none with -1) and raises Click, as the classic control does.
    void setListIndex(int index);
    // The text of the selected entry ("" when none).
    QString Text() const { return currentIndex() < 0 ? QString() : currentText(); }
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
signals:
    // A choice of the user, or an index set by code.
    void Click();
private:
    bool quiet_ = false;  // adding, clearing and code-set indexes raise no automatic Click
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
    // Clears the drawing to the background colour.
    void Cls();
    // Draws a picture with its top-left corner at (x, y) pixels.
    void PaintPicture(const QPixmap& picture, int x, int y);
    // What the box shows now.
    const QImage& Image() const { return canvas_; }
    QSize sizeHint() const override { return {36, 36}; }
signals:
    void Click();
protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
private:
    QImage canvas_;
};

// A picture that is clicked like a button.
class VbImage : public QLabel {
    Q_OBJECT
public:
    explicit VbImage(const QString& name, QWidget* parent = nullptr);
    void setPicture(const QPixmap& p) { setPixmap(p); }
signals:
    void Click();
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
private:
    bool pressed_ = false;
};

} // namespace platform
