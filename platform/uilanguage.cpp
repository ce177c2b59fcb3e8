/*
 * Keeps the chosen interface language, and the one toolkit translator installed for it, in
 * function-local statics. SetUiLanguage always removes the previous translator first, then
 * installs the simplified Chinese catalogue only for Chinese. A catalogue that fails to load or
 * install leaves no translator at all. UiLocale and UiLocaleAsDefault read the stored language.
 */
#include "platform/uilanguage.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace platform {

namespace {

UiLanguage& current()
{
    static UiLanguage language = UiLanguage::Chinese;
    return language;
}

std::unique_ptr<QTranslator>& installed()
{
    static std::unique_ptr<QTranslator> t;
    return t;
}

QLocale chineseLocale() { return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China); }

} // namespace

void SetUiLanguage(UiLanguage language)
{
    current() = language;
    if (installed()) {
        QCoreApplication::removeTranslator(installed().get());
        installed().reset();
    }
    if (language != UiLanguage::Chinese) return;
    // The toolkit's own catalogue (qtbase_zh_CN); without it its texts stay English.
    auto t = std::make_unique<QTranslator>();
    if (!t->load(chineseLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    // installed() takes ownership only after installation succeeds; otherwise the translator is
    // destroyed when the call returns.
    if (QCoreApplication::installTranslator(t.get())) installed() = std::move(t);
}

UiLanguage CurrentUiLanguage() { return current(); }

QLocale UiLocale()
{
    if (current() == UiLanguage::Chinese) return chineseLocale();
    const QLocale system = QLocale::system();
    return system.language() == QLocale::English ? system : QLocale(QLocale::English, QLocale::UnitedStates);
}

QString ShortDateFormat(const QLocale& locale)
{
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // Example: M/d/yy has no yyyy, so yy becomes yyyy, giving M/d/yyyy. A format that already has
    // yyyy is left alone.
    if (!f.contains(QLatin1String("yyyy"))) f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

UiLocaleAsDefault::UiLocaleAsDefault() { QLocale::setDefault(UiLocale()); }

UiLocaleAsDefault::~UiLocaleAsDefault() { QLocale::setDefault(saved_); }

} // namespace platform
