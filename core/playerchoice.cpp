/*
 * Picks a player kind for a path or address from its text alone: local paths by extension, remote
 * ones by protocol first and then by extension. PlayerKindOf and IsRemoteAddress also store what
 * they find in the shared PlaybackState.
 */
#include "core/playerchoice.h"
#include "core/fileroutines.h"
#include "core/playbackstate.h"
#include "platform/vbstr.h"

using namespace vb;

namespace core {

namespace {
// The lists in lower case, searched with a lower-cased needle (the same
// result as a search that ignores letter case, without folding the lists each time).
bool inList(const QString& lowerList, const QString& search)
{
    return lowerList.contains(search.toLower());
}
const QString& realLower()
{
    static const QString s = RealExtensions.toLower();
    return s;
}
const QString& wmaLower()
{
    static const QString s = WindowsMediaExtensions.toLower();
    return s;
}
} // namespace

bool IsLocalPath(const QString& path)
{
    if (path.size() >= 3 && path[1] == u':' && path[2] == u'\\') return true;
    if (LCase(Left(path, 7)) == QLatin1String("file://")) return true;
    // A path starting with "//" is excluded, so such an address counts as remote.
    return path.startsWith(u'/') && !path.startsWith(QStringLiteral("//"));
}

QString ProtocolOf(const QString& address)
{
    const qsizetype p = InStr(address, QStringLiteral("://"), Qt::CaseInsensitive);
    // p - 1 characters precede "://", so a p below 3 leaves fewer than two and the result is "".
    if (p >= 3) return address.left(p - 1).trimmed();
    return {};
}

bool IsWebProtocol(const QString& protocol)
{
    return protocol.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || protocol.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool IsWebAddress(const QString& address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool IsRemoteAddress(const QString& path)
{
    const bool remote = !IsLocalPath(path);
    PS().CurrentIsRemote = remote;
    return remote;
}

QString PlayerKindOf(const QString& path)
{
    PlaybackState& s = PS();
    const QString t = Trim(path);
    s.CurrentExtension = ExtensionOf(t);
    // Built even for an empty extension; it is then ".", which every list contains, hence the
    // emptiness checks before each search.
    const QString search = QLatin1Char('.') + s.CurrentExtension;

    if (IsLocalPath(t)) {
        s.CurrentProtocol.clear();
        if (!s.CurrentExtension.isEmpty()) {
            if (UCase(search) == QLatin1String(".CDA")) return PK_CD;
            // The Real list is searched first, so an extension found in both lists goes to the
            // Real player.
            if (inList(realLower(), search)) return PK_REAL;
            if (inList(wmaLower(), search)) return PK_WMA;
        }
        // A local file with no extension, or one in neither list, falls back to the Real player.
        return PK_REAL;
    }

    s.CurrentProtocol = ProtocolOf(t);
    const QString proto = LCase(s.CurrentProtocol);
    if (proto == QLatin1String("mms") || proto == QLatin1String("mmst")) return PK_WMA;
    if (proto == QLatin1String("rtsp") || proto == QLatin1String("pnm")) return PK_REAL;
    if (s.CurrentExtension.isEmpty()) return PK_UNKNOWN;
    if (inList(realLower(), search)) return PK_REAL;
    if (inList(wmaLower(), search)) return PK_WMA;
    return PK_UNKNOWN;
}

} // namespace core
