// Buttons: the command button (Caption, Click), the option button (Value;
// selecting one clears the others of the same container and raises Click,
// also when Value is set from code) and the check box (Value 0, 1 or 2).
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

namespace platform {

class VbCommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit VbCommandButton(const QString& name, const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    bool Enabled() const { return isEnabled(); }
    // Presses the button from code: raises Click when it is enabled.
    void PerformClick();
signals:
    void Click();
};

class VbOptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit VbOptionButton(const QString& name, const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    bool Value() const { return isChecked(); }
    // True selects the button (and clears its neighbours); a change to True raises Click.
    void setValue(bool on);
signals:
    void Click();
private:
    bool settingValue_ = false;
};

// Value: 0 unchecked, 1 checked, 2 greyed.
class VbCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit VbCheckBox(const QString& name, const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void setCaption(const QString& c) { setText(c); }
    int Value() const;
    // A change raises Click, as the classic control does.
    void setValue(int v);
signals:
    void Click();
private:
    bool settingValue_ = false;
};

} // namespace platform
