#include "platform/vbinputs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

namespace platform {

VbCommandButton::VbCommandButton(const QString& name, const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setObjectName(name);
    connect(this, &QPushButton::clicked, this, &VbCommandButton::Click);
}

// ---------------------------------------------------------------- VbTextBox

VbTextBox::VbTextBox(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

void VbTextBox::setTextVb(const QString& t) { setText(t); }

int VbTextBox::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void VbTextBox::setSelStart(int pos)
{
    deselect();
    setCursorPosition(std::clamp(pos, 0, static_cast<int>(text().size())));
}

int VbTextBox::SelLength() const { return static_cast<int>(selectedText().size()); }

void VbTextBox::setSelLength(int n)
{
    const int start = SelStart();
    setSelection(start, std::clamp(n, 0, static_cast<int>(text().size()) - start));
}

void VbTextBox::mouseReleaseEvent(QMouseEvent* e)
{
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) emit Click();
}

void VbTextBox::keyPressEvent(QKeyEvent* e)
{
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (e->modifiers() & Qt::ControlModifier) shift |= 2;
    if (e->modifiers() & Qt::AltModifier) shift |= 4;
    int code = e->key();
    if (code == Qt::Key_Return || code == Qt::Key_Enter) code = 13;
    emit KeyDown(code, shift);
    QLineEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- VbComboBox

VbComboBox::VbComboBox(const QString& name, bool editable, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!quiet_) emit Click();
    });
    if (editable)
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
            if (!quiet_) emit Change();
        });
}

void VbComboBox::AddItem(const QString& text, int index)
{
    quiet_ = true;
    if (index < 0 || index >= count()) addItem(text);
    else insertItem(index, text);
    quiet_ = false;
}

void VbComboBox::Clear()
{
    quiet_ = true;
    clear();
    quiet_ = false;
}

QString VbComboBox::List(int index) const { return (index >= 0 && index < count()) ? itemText(index) : QString(); }

void VbComboBox::setListIndex(int index)
{
    if (index < -1 || index >= count()) return;
    quiet_ = true;
    setCurrentIndex(index);
    quiet_ = false;
    emit Click();
}

void VbComboBox::setTextVb(const QString& t)
{
    quiet_ = true;
    if (isEditable()) setEditText(t);
    else setCurrentIndex(findText(t));
    quiet_ = false;
    emit Change();
}

// ---------------------------------------------------------------- VbProgressBar

VbProgressBar::VbProgressBar(const QString& name, QWidget* parent) : QProgressBar(parent)
{
    setObjectName(name);
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

} // namespace platform
