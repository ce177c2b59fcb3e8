#include "core/settingkeys.h"
#include "platform/settings.h"

namespace core {

QString SettingKey::Read() const { return platform::GetProgramSetting(Section(), Key(), Default()); }

QString SettingKey::Stored() const { return platform::GetProgramSetting(Section(), Key(), QString()); }

void SettingKey::Save(const QString& value) const { platform::SaveProgramSetting(Section(), Key(), value); }

} // namespace core
