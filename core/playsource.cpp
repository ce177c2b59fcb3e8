/*
 * Classifies a play-list entry by its scheme: none or file leads to a path, passed through the
 * drive lookup when it is a drive path and then tested on disk; a played scheme followed by "//"
 * is an address; anything else is refused.
 */
#include "core/playsource.h"

#include "platform/drives.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace core {

namespace {

const QStringList& playedProtocols()
{
    static const QStringList p = {"file", "http", "https", "mms", "mmst", "mmsh", "rtsp", "cdda"};
    return p;
}

// The scheme of an address ("" for a path; a drive letter is no scheme) and
// whether "//" follows it.
QString schemeOf(const QString& entry, bool* slashes)
{
    // Two or more characters before the colon, so the drive letter in "D:\a.mp3" is not taken as a
    // scheme.
    static const QRegularExpression schemeRe(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]+):"));
    const QRegularExpressionMatch m = schemeRe.match(entry);
    if (!m.hasMatch()) return {};
    *slashes = entry.mid(m.capturedLength(0), 2) == QLatin1String("//");
    return m.captured(1).toLower();
}

// The path a "file://" address names.
QString pathOfFileAddress(const QString& address)
{
    QString rest = address.mid(7);
    if (!rest.startsWith(u'/')) return rest.replace(u'/', u'\\');  // file://D:/... is a drive path
    // The raw text is tried before decoding, so a file whose name really contains "%20" still
    // opens.
    if (QFileInfo::exists(rest)) return rest;
    const QString decoded = QUrl::fromPercentEncoding(rest.toUtf8());
    return QFileInfo::exists(decoded) ? decoded : rest;
}

} // namespace

PlaySource ResolvePlaySource(const QString& entry)
{
    PlaySource s;
    s.entry = entry;
    if (entry.isEmpty()) return s;
    bool slashes = false;
    const QString scheme = schemeOf(entry, &slashes);
    s.protocol = scheme.isEmpty() ? QStringLiteral("file") : scheme;
    if (!scheme.isEmpty() && (!slashes || !playedProtocols().contains(scheme))) {
        s.kind = PlaySource::Kind::Refused;
        return s;
    }
    if (!scheme.isEmpty() && scheme != QLatin1String("file")) {
        s.kind = PlaySource::Kind::Address;
        s.location = entry;
        return s;
    }
    QString path = scheme.isEmpty() ? entry : pathOfFileAddress(entry);
    if (platform::IsDrivePath(path)) {
        const platform::DrivePathTarget t = platform::ResolveDrivePath(path);
        // A drive path that does not resolve to a local file keeps the drive path as its location
        // and counts as missing.
        if (t.kind != platform::DrivePathTarget::Kind::Local) {
            s.kind = PlaySource::Kind::Missing;
            s.location = path;
            return s;
        }
        path = t.local;
    }
    const QFileInfo file(path);
    s.location = file.absoluteFilePath();
    s.kind = file.isFile() ? PlaySource::Kind::File : PlaySource::Kind::Missing;
    return s;
}

bool ProtocolPlayed(const QString& entry)
{
    bool slashes = false;
    const QString scheme = schemeOf(entry, &slashes);
    // A non-empty path counts as played; the file is not checked.
    if (scheme.isEmpty()) return !entry.isEmpty();
    return slashes && playedProtocols().contains(scheme);
}

} // namespace core
