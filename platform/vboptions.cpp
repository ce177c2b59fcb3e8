/*
 * Wraps Qt's check box, radio button and tab widget so that Click fires once both for a user
 * change and for setValue from code. settingValue_ silences the Qt change signal while setValue
 * alters the state, and setValue then emits Click itself.
 */
#include "platform/vboptions.h"
#include "platform/accessibility.h"

#include <QPointer>

namespace platform {

// ---------------------------------------------------------------- VbCheckBox

VbCheckBox::VbCheckBox(const QString& name, const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    setObjectName(name);
    // The box starts two-state; only setValue(2) switches tristate on.
    setTristate(false);
    connect(this, &QCheckBox::stateChanged, this, [this](int) {
        if (!settingValue_) emit Click();
    });
}

int VbCheckBox::Value() const
{
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void VbCheckBox::setValue(int v)
{
    // Setting the current value again raises no Click.
    if (v == Value()) return;
    settingValue_ = true;
    if (v == 2) setTristate(true);
    setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    settingValue_ = false;
    emit Click();
}

// ---------------------------------------------------------------- VbOptionButton

VbOptionButton::VbOptionButton(const QString& name, const QString& caption, QWidget* parent)
    : QRadioButton(caption, parent)
{
    setObjectName(name);
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        // Only the button turning on raises Click; the one its group clears gets toggled(false)
        // and stays silent.
        if (on && !settingValue_) emit Click();
    });
}

void VbOptionButton::setValue(bool on)
{
    if (on == isChecked()) return;
    settingValue_ = true;
    setChecked(on);
    settingValue_ = false;
    if (on) emit Click();
}

// ---------------------------------------------------------------- VbSSTab

VbSSTab::VbSSTab(const QString& name, QWidget* parent) : QTabWidget(parent)
{
    setObjectName(name);
    // The page that comes to the front links its inputs to their captions.
    connect(this, &QTabWidget::currentChanged, this, [this] {
        // Queued, so the linking runs from the event loop after currentChanged returns. The
        // QPointer skips it if the tab control was destroyed meanwhile.
        QMetaObject::invokeMethod(this, [self = QPointer<VbSSTab>(this)] {
            if (self) LinkCaptionLabels(self->currentWidget());
        }, Qt::QueuedConnection);
    });
}

void VbSSTab::setTab(int index)
{
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

} // namespace platform
