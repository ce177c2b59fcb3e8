#include "core/language.h"
#include "platform/profile.h"

namespace core {

QString& LanguageFilePath()
{
    static QString path;
    return path;
}

QString ReadLanguageCaption(const QString& section, const QString& key, const QString& def)
{
    int count = 0;
    const QString v = platform::GetProfileString(section, key, QString(), LanguageFilePath(), 256, &count);
    if (count > 0) return v;
    platform::WriteProfileString(section, key, def, LanguageFilePath());
    return def;
}

} // namespace core
