#include "tools/services.h"
#include "core/makerinfo.h"
#include "platform/settings.h"

#include <QUrl>

namespace tools {

namespace {
// The host both services have until the settings name theirs.
QString defaultHost() { return QUrl(core::MakerSite).host(); }

QString baseOf(const QString& hostKey, const QString& portKey, const QString& defHost)
{
    QString host = platform::GetProgramSetting(ServicesSection, hostKey, defHost).trimmed();
    if (host.isEmpty()) host = defHost;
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
    const QString port =
        platform::GetProgramSetting(ServicesSection, portKey, QString::number(defaultPort)).trimmed();
    bool ok = false;
    const int p = port.toInt(&ok);
    QString base = scheme + QStringLiteral("://") + host;
    if (ok && p > 0 && p < 65536 && p != defaultPort) base += u':' + QString::number(p);
    return base;
}
} // namespace

QString WebSearchServiceBase()
{
    return baseOf(QStringLiteral("SearchHost"), QStringLiteral("SearchPort"), defaultHost());
}

QString UpdateServiceBase()
{
    return baseOf(QStringLiteral("UpdateHost"), QStringLiteral("UpdatePort"), defaultHost());
}

} // namespace tools
