/*
 * Encodes the picture fully into memory with QImageWriter, then passes the bytes to
 * WriteFileAtomic, so a failed encoding returns false before any file is written.
 */
#include "platform/imagefile.h"

#include "platform/textcodec.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

namespace platform {

bool SaveImageAtomic(const QImage& image, const QString& path, const char* format, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (image.isNull() || !writer.write(image)) {
        if (error) *error = image.isNull() ? QStringLiteral("no picture") : writer.errorString();
        return false;
    }
    return WriteFileAtomic(path, bytes, error);
}

} // namespace platform
