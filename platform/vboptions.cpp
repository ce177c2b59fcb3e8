#include "platform/vboptions.h"

namespace platform {

// ---------------------------------------------------------------- VbCheckBox

VbCheckBox::VbCheckBox(const QString& name, const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    setObjectName(name);
    connect(this, &QCheckBox::clicked, this, [this](bool) { emit Click(); });
}

void VbCheckBox::setValue(int v)
{
    const bool on = v != vbUnchecked;
    if (on == isChecked()) return;
    setChecked(on);
    emit Click();
}

// ---------------------------------------------------------------- VbCommandButton

// ---------------------------------------------------------------- VbComboBox

// ---------------------------------------------------------------- VbSSTab

VbSSTab::VbSSTab(const QString& name, QWidget* parent) : QTabWidget(parent) { setObjectName(name); }

void VbSSTab::setTab(int index)
{
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

} // namespace platform
