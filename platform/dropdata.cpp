#include "platform/dropdata.h"

#include <QMimeData>
#include <QUrl>

namespace platform {

QString FirstLine(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    return text.left(end);
}

namespace {
bool blank(const QString& s)
{
    for (QChar c : s)
        if (c != u' ' && c != u'\t') return false;
    return true;
}
} // namespace

DropData ReadDropData(const QMimeData* data)
{
    DropData d;
    if (!data) return d;
    d.hasBitmap = data->hasImage();
    QStringList remote;
    if (data->hasUrls()) {
        for (const QUrl& u : data->urls()) {
            if (u.isLocalFile()) {
                // A play-list entry is one line: a name holding a line break is no entry.
                const QString p = u.toLocalFile();
                if (!p.isEmpty() && !p.contains(u'\n') && !p.contains(u'\r')) d.files << p;
            } else if (u.isValid() && !u.isEmpty()) {
                remote << u.toString();
            }
        }
    }
    if (!d.files.isEmpty()) {
        d.hasFiles = true;
        return d;  // files only: the text the file manager adds names the same items
    }
    QString t;
    if (data->hasText()) t = FirstLine(data->text());
    if (blank(t) && !remote.isEmpty()) t = FirstLine(remote.first());
    if (!blank(t)) {
        d.hasText = true;
        d.text = t;
    }
    return d;
}

} // namespace platform
