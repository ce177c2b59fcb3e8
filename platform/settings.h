// Per-user settings keyed by application, section and key; every value is
// text and every read carries a default. Kept in an INI file per application
// under $XDG_CONFIG_HOME/quorvella, with Chinese section and key names stored
// readably as UTF-8. A change is written at once, unless another copy of
// the program is writing the file that moment: then it is kept in memory,
// where reads see it, and written shortly after (settings.cpp). No change
// waits on a lock.
#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace platform {

// The application name under which the program keeps its settings.
QString ProgramTitle();

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& def = QString());
void SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value);
void DeleteSetting(const QString& app, const QString& section, const QString& key = QString());
// All keys of a section, in file order.
QStringList SettingKeys(const QString& app, const QString& section);

// Shorthands for the program's own application name.
inline QString GetProgramSetting(const QString& section, const QString& key, const QString& def = QString())
{
    return GetSetting(ProgramTitle(), section, key, def);
}
inline void SaveProgramSetting(const QString& section, const QString& key, const QString& value)
{
    SaveSetting(ProgramTitle(), section, key, value);
}

// The file that holds an application's settings.
QString SettingsFilePath(const QString& app);
// The folder of the program's own configuration files ($XDG_CONFIG_HOME/quorvella).
QString ConfigFolder();

// Writes the changes that found the settings locked by another copy of the
// program, waiting up to waitMs for it (the exit). False when some could not
// be written: each file is reported as a failed save, and its changes go.
bool FinishSettingsSaves(int waitMs);

// Forgets what was read and not yet written (tests switch HOME between cases).
void ResetSettingsCache();

// The settings file's text and its reading, (section, key) -> value; every
// name and value reads back exactly as written.
using SettingsEntries = QMap<QPair<QString, QString>, QString>;
QByteArray SettingsFileText(const SettingsEntries& entries);
SettingsEntries ParseSettingsFileText(const QByteArray& text);

} // namespace platform
