// Settings that more than one window reads. Each is declared here once, with
// its section, key and default, and every place reads and writes it through
// that record, so no two places can disagree about what a new user has.
#pragma once

#include "platform/settings.h"

#include <QString>

namespace core {

struct SettingKey {
    const char* section;  // UTF-8
    const char* key;
    const char* def;      // what a home that never stored the key reads

    QString Section() const { return QString::fromUtf8(section); }
    QString Key() const { return QString::fromUtf8(key); }
    QString Default() const { return QString::fromUtf8(def); }
    // The stored text, or the default when none is stored.
    QString Read() const { return platform::GetProgramSetting(Section(), Key(), Default()); }
    // Only the exact text "1" counts as on.
    bool IsOn() const { return Read() == QLatin1String("1"); }
    void Save(const QString& value) const { platform::SaveProgramSetting(Section(), Key(), value); }
};

// 面板总在最上面: "1" keeps the main window above other windows. A new
// user's window is not forced above the others.
inline constexpr SettingKey kAlwaysOnTop{"选项设置", "check7", "0"};

} // namespace core
