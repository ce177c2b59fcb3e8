// Dialog controls with the behaviour the program's windows rely on: check
// boxes whose Value is 0/1 and that raise Click when it changes, command
// buttons, drop-down lists that keep "no selection" until one is chosen and
// raise Click when their index is set, and a tab control whose Tab selects
// the page in front.
#pragma once

#include "platform/vbinputs.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

namespace platform {

constexpr int vbUnchecked = 0;
constexpr int vbChecked = 1;

// Value: 0 unchecked, 1 checked, 2 greyed. A change raises Click, as a
// click of the user does.
class VbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit VbCheckBox(const QString& name, const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    int Value() const;
    void setValue(int v);
signals:
    void Click();
private:
    bool settingValue_ = false;
};

// An option button: selecting one clears the others of the same container
// and raises Click, also when Value is set from code.
class VbOptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit VbOptionButton(const QString& name, const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    bool Value() const { return isChecked(); }
    void setValue(bool on);
signals:
    void Click();
private:
    bool settingValue_ = false;
};

// A tab control; Tab is the 0-based index of the page in front.
class VbSSTab : public QTabWidget {
    Q_OBJECT
public:
    explicit VbSSTab(const QString& name, QWidget* parent = nullptr);
    int Tab() const { return currentIndex(); }
    void setTab(int index);
    int Tabs() const { return count(); }
    QString TabCaption(int index) const { return tabText(index); }
};

} // namespace platform
