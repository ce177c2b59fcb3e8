/*
 * Wraps an editable QComboBox whose list is changed through its own methods. The quiet_ flag
 * suppresses Click and Change while those methods run. setListIndex and setText raise their own
 * signal once the change is done, so code that sets a value sees exactly one signal.
 */
#include "platform/vbcombobox.h"

#include <QLineEdit>

namespace platform {

VbComboBox::VbComboBox(const QString& name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!quiet_) emit Click();
    });
    // textEdited fires only for typing, not for text set from code, so Change from the user comes
    // only from here.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        if (!quiet_) emit Change();
    });
}

void VbComboBox::AddItem(const QString& text, int index)
{
    quiet_ = true;
    const QString keep = currentText();
    const int cur = currentIndex();
    if (index < 0 || index >= count()) addItem(text);
    else insertItem(index, text);
    // Adding never chooses an entry nor changes the text.
    if (cur < 0) setCurrentIndex(-1);
    setEditText(keep);
    quiet_ = false;
}

void VbComboBox::RemoveItem(int index)
{
    if (index < 0 || index >= count()) return;
    quiet_ = true;
    removeItem(index);
    quiet_ = false;
}

void VbComboBox::Clear()
{
    quiet_ = true;
    clear();
    clearEditText();
    quiet_ = false;
}

QString VbComboBox::List(int index) const
{
    return (index >= 0 && index < count()) ? itemText(index) : QString();
}

void VbComboBox::setListIndex(int index)
{
    if (index < -1 || index >= count()) return;
    quiet_ = true;
    setCurrentIndex(index);
    if (index < 0) clearEditText();
    quiet_ = false;
    emit Click();
}

void VbComboBox::setText(const QString& t)
{
    quiet_ = true;
    setEditText(t);
    quiet_ = false;
    emit Change();
}

} // namespace platform
