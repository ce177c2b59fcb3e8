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

VbCommandButton::VbCommandButton(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(name);
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this](bool) { emit Click(); });
}

// ---------------------------------------------------------------- VbComboBox

VbComboBox::VbComboBox(const QString& name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    setEditable(false);
    // A choice of the user raises Click; index changes made by code raise it
    // only through setListIndex.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (!settingIndex_) emit Click();
    });
}

void VbComboBox::AddItem(const QString& text)
{
    // A plain drop-down selects its first entry by itself; this one keeps
    // "no selection" until one is chosen.
    const int before = currentIndex();
    settingIndex_ = true;
    addItem(text);
    if (currentIndex() != before) setCurrentIndex(before);
    settingIndex_ = false;
}

void VbComboBox::Clear()
{
    settingIndex_ = true;
    clear();
    settingIndex_ = false;
}

QString VbComboBox::List(int index) const
{
    return (index >= 0 && index < count()) ? itemText(index) : QString();
}

void VbComboBox::setListIndex(int index)
{
    if (index < -1 || index >= count()) return;
    settingIndex_ = true;
    setCurrentIndex(index);
    settingIndex_ = false;
    emit Click();
}

QString VbComboBox::Text() const { return currentIndex() >= 0 ? currentText() : QString(); }

// ---------------------------------------------------------------- VbSSTab

VbSSTab::VbSSTab(const QString& name, QWidget* parent) : QTabWidget(parent) { setObjectName(name); }

void VbSSTab::setTab(int index)
{
    if (index >= 0 && index < count()) setCurrentIndex(index);
}

} // namespace platform
