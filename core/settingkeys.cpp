#include "core/settingkeys.h"
#include "platform/exitrequest.h"
#include "platform/settings.h"

namespace core {

QString SettingKey::Read() const { return platform::GetProgramSetting(Section(), Key(), Default()); }

QString SettingKey::Stored() const { return platform::GetProgramSetting(Section(), Key(), QString()); }

void SettingKey::Save(const QString& value) const
{
    // A copy another has taken the place of leaves the settings to that one.
    if (platform::SavesWithheld()) return;
    platform::SaveProgramSetting(Section(), Key(), value);
}

} // namespace core
