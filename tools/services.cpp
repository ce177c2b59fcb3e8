#include "tools/services.h"
#include "platform/settings.h"

namespace tools {

namespace {
QString baseOf(const QString& hostKey, const QString& portKey, const QString& defHost)
{
    const QString host = platform::GetProgramSetting(ServicesSection, hostKey, defHost).trimmed();
    const QString port = platform::GetProgramSetting(ServicesSection, portKey, QStringLiteral("80")).trimmed();
    bool ok = false;
    const int p = port.toInt(&ok);
    QString base = QStringLiteral("http://") + (host.isEmpty() ? defHost : host);
    if (ok && p > 0 && p < 65536 && p != 80) base += u':' + QString::number(p);
    return base;
}
} // namespace

QString WebSearchServiceBase()
{
    return baseOf(QStringLiteral("SearchHost"), QStringLiteral("SearchPort"), QStringLiteral("mp3.baidu.com"));
}

QString UpdateServiceBase()
{
    return baseOf(QStringLiteral("UpdateHost"), QStringLiteral("UpdatePort"), QStringLiteral("www.quorvella.net"));
}

} // namespace tools
