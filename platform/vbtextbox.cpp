/*
 * Passes each textChanged of the line edit, from typing or from setText alike, on as Change.
 */
#include "platform/vbtextbox.h"

namespace platform {

VbTextBox::VbTextBox(const QString& name, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(name);
    connect(this, &QLineEdit::textChanged, this, [this](const QString&) { emit Change(); });
}

} // namespace platform
