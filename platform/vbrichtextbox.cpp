/*
 * Keeps the text in text_ and copies it into the editor only when it is on show. setText marks the
 * view stale and syncs at once only if the box is visible; otherwise showEvent catches up.
 * syncing_ stops the textChanged raised by setPlainText from being taken as typing.
 */
#include "platform/vbrichtextbox.h"
#include "platform/textcodec.h"
#include "platform/wholefile.h"

#include <QFile>

namespace platform {

VbRichTextBox::VbRichTextBox(const QString& name, QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(name);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (syncing_) return;
        // Typed by the user: the view is now the text.
        text_ = toPlainText();
        emit Change();
    });
}

QString VbRichTextBox::Text() const { return text_; }

void VbRichTextBox::setText(const QString& t)
{
    text_ = t;
    viewStale_ = true;
    if (isVisible()) syncView();
    emit Change();
}

bool VbRichTextBox::LoadFile(const QString& path, int type)
{
    (void)type;
    QByteArray bytes;
    if (ReadWholeFile(path, &bytes) != WholeFile::Read) return false;
    setText(DecodeAnsi(bytes));
    return true;
}

bool VbRichTextBox::SaveFile(const QString& path, int type, QString* error)
{
    (void)type;
    // Saves text_ rather than the editor's contents; typing keeps the two equal through the
    // textChanged handler.
    return WriteFileAtomic(path, EncodeAnsi(text_), error);
}

void VbRichTextBox::showEvent(QShowEvent* e)
{
    QPlainTextEdit::showEvent(e);
    if (viewStale_) syncView();
}

void VbRichTextBox::syncView()
{
    syncing_ = true;
    setPlainText(text_);
    syncing_ = false;
    viewStale_ = false;
}

} // namespace platform
