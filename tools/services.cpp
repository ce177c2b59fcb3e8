#include "tools/services.h"
#include "core/settingkeys.h"

namespace tools {

namespace {
QString baseOf(const core::SettingKey& hostKey, const core::SettingKey& portKey)
{
    QString host = hostKey.Read().trimmed();
    if (host.isEmpty()) host = hostKey.Default();
    // A host written as "https://host" is reached over TLS.
    QString scheme = QStringLiteral("http");
    for (const char* s : {"http", "https"}) {
        const QString prefix = QLatin1String(s) + QStringLiteral("://");
        if (host.startsWith(prefix, Qt::CaseInsensitive)) {
            scheme = QLatin1String(s);
            host = host.mid(prefix.size());
        }
    }
    while (host.endsWith(u'/')) host.chop(1);
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    bool ok = false;
    const int p = portKey.Read().trimmed().toInt(&ok);
    QString base = scheme + QStringLiteral("://") + host;
    if (ok && p > 0 && p < 65536 && p != defaultPort) base += u':' + QString::number(p);
    return base;
}
} // namespace

QString WebSearchServiceBase()
{
    return baseOf(core::kSearchHost, core::kSearchPort);
}

QString UpdateServiceBase()
{
    return baseOf(core::kUpdateHost, core::kUpdatePort);
}

} // namespace tools
