// Input controls of the program's windows: command buttons, one-line text
// boxes, combo boxes and progress bars, with the members and events the
// windows use (Caption, Text, ListIndex, Click, Change ...).
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>

namespace platform {

class VbCommandButton : public QPushButton {
    Q_OBJECT
public:
    VbCommandButton(const QString& name, const QString& caption, QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
signals:
    void Click();
};

class VbTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit VbTextBox(const QString& name, QWidget* parent = nullptr);
    QString Text() const { return text(); }
    // Sets the text and raises Change when it differs.
    void setTextVb(const QString& t);
    int SelStart() const;
    void setSelStart(int pos);
    int SelLength() const;
    void setSelLength(int n);
signals:
    void Change();
    void Click();
    void KeyDown(int keyCode, int shift);
protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

// A combo box; editable ones have a text of their own. Click comes when an
// entry is chosen (by the user, or by setting ListIndex), Change when the
// text is typed or set.
class VbComboBox : public QComboBox {
    Q_OBJECT
public:
    VbComboBox(const QString& name, bool editable, QWidget* parent = nullptr);
    void AddItem(const QString& text, int index = -1);
    void Clear();
    int ListCount() const { return count(); }
    QString List(int index) const;
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int index);
    QString Text() const { return currentText(); }
    void setTextVb(const QString& t);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
signals:
    void Click();
    void Change();
private:
    bool quiet_ = false;
};

class VbProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit VbProgressBar(const QString& name, QWidget* parent = nullptr);
    int Min() const { return minimum(); }
    void setMin(int v) { setMinimum(v); }
    int Max() const { return maximum(); }
    void setMax(int v) { setMaximum(v); }
    int Value() const { return value(); }
    void setValueVb(int v) { setValue(v); }
};

} // namespace platform
