/*
 * Builds and compares dotted version numbers as lists of 32-bit parts, and assembles the
 * update-service addresses and a mailto address for the suggestion mail. ParseVersionText and
 * CompareVersions let a version text from the service be checked against OwnVersion, whose static
 * value callers may overwrite. SuggestionMailAddress fills the mail body with the given version's
 * text and the date.
 */
#include "mainwindow/webcommands.h"
#include "core/makerinfo.h"
#include "platform/version.h"
#include "tools/services.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace webcmd {

Version& OwnVersion()
{
    static Version v = {static_cast<quint32>(platform::VersionMajor), static_cast<quint32>(platform::VersionMinor),
                        static_cast<quint32>(platform::VersionRevision)};
    return v;
}

QString VersionText(const Version& v)
{
    QStringList parts;
    // {5,4,1260} gives "5.4.1260"; an empty list gives "".
    for (quint32 p : v) parts << QString::number(p);
    return parts.join(u'.');
}

std::optional<Version> ParseVersionText(const QString& text)
{
    if (text.isEmpty()) return std::nullopt;
    Version v;
    // Every part must hold digits: "5..4" and "5.4." both fail on the empty part.
    for (const QString& part : text.split(u'.')) {
        if (part.isEmpty()) return std::nullopt;
        quint64 n = 0;
        for (const QChar c : part) {
            if (c < u'0' || c > u'9') return std::nullopt;
            n = n * 10 + static_cast<quint64>(c.unicode() - u'0');
            // Checked after each digit, so n stays far inside 64 bits; "4294967296" fails.
            if (n > 0xFFFFFFFFull) return std::nullopt;
        }
        v << static_cast<quint32>(n);
    }
    return v;
}

int CompareVersions(const Version& a, const Version& b)
{
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // Missing parts read as 0: {5,4} equals {5,4,0}, and {6} is newer than {5,4,1260} at the
        // first part.
        const quint32 x = a.value(i, 0);
        const quint32 y = b.value(i, 0);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QString VersionFileAddress() { return tools::UpdateServiceBase() + QStringLiteral("/quorvella/vertion.txt"); }

QString SetupAddress() { return tools::UpdateServiceBase() + QStringLiteral("/quorvella/quorvella_setup.exe"); }

QString SuggestionMailBody(const Version& own, const QDate& today)
{
    const QString blanks5(5, u' ');
    const QString blanks6(6, u' ');
    // Nine lines; the field lines end in five or six blanks, and the last gives the date in the
    // system locale's short form, so its layout follows the machine.
    const QStringList lines = {
        QStringLiteral("软件名称：奎维拉"),
        QStringLiteral("   版本：") + VersionText(own),
        QStringLiteral("  建议人姓名：") + blanks5,
        QStringLiteral("Email：") + blanks6,
        QStringLiteral(" 联系地址：") + blanks6,
        QStringLiteral(" 邮编：") + blanks5,
        QStringLiteral(" 电话：") + blanks5,
        QStringLiteral(" 手机：") + blanks5,
        QStringLiteral(" 日期：") + QLocale::system().toString(today, QLocale::ShortFormat),
    };
    return lines.join(QStringLiteral("\r\n"));
}

QString SuggestionMailAddress(const Version& own, const QDate& today)
{
    // Besides unreserved characters only "@" is left as is; the body's CR LF becomes %0D%0A and
    // spaces become %20.
    auto enc = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value, "@")); };
    const QString subject = QStringLiteral("关于\"奎维拉\"的建议");
    return QStringLiteral("mailto:") + core::MakerMail + QStringLiteral("?cc=") + enc(core::MakerMailCc)
         + QStringLiteral("&bcc=") + enc(core::MakerMailBcc) + QStringLiteral("&subject=") + enc(subject)
         + QStringLiteral("&body=") + enc(SuggestionMailBody(own, today));
}

} // namespace webcmd
