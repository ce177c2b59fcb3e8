#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QHash>
#include <QSettings>
#include <memory>

namespace platform {

namespace {

// INI reader/writer for QSettings that keeps names as they are (UTF-8),
// with one [section] per group and key=value lines.
bool readIni(QIODevice& dev, QSettings::SettingsMap& map)
{
    const QStringList lines = SplitLines(DecodeAnsi(dev.readAll()));
    QString section;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1);
        value.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        map.insert(section.isEmpty() ? key : section + u'/' + key, value);
    }
    return true;
}

bool writeIni(QIODevice& dev, const QSettings::SettingsMap& map)
{
    // Group keys by section, keeping sections in sorted order (the map's order).
    QString current;
    bool first = true;
    QByteArray out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString full = it.key();
        const qsizetype slash = full.indexOf(u'/');
        const QString section = slash < 0 ? QString() : full.left(slash);
        const QString key = slash < 0 ? full : full.mid(slash + 1);
        if (first || section != current) {
            if (!first) out += "\r\n";
            out += '[' + section.toUtf8() + "]\r\n";
            current = section;
            first = false;
        }
        QString v = it.value().toString();
        v.replace(u'\n', QStringLiteral("\\n"));
        v.remove(u'\r');
        out += key.toUtf8() + '=' + v.toUtf8() + "\r\n";
    }
    return dev.write(out) == out.size();
}

QSettings::Format iniFormat()
{
    static const QSettings::Format f = QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    return f;
}

QHash<QString, std::shared_ptr<QSettings>>& cache()
{
    static QHash<QString, std::shared_ptr<QSettings>> c;
    return c;
}

QSettings& settingsFor(const QString& app)
{
    auto& c = cache();
    auto it = c.find(app);
    if (it == c.end()) {
        QDir().mkpath(ConfigFolder());
        it = c.insert(app, std::make_shared<QSettings>(SettingsFilePath(app), iniFormat()));
    }
    return **it;
}

QString sanitize(QString name)
{
    // Names become file names and group names: keep them free of separators.
    name.replace(u'/', u'_');
    name.replace(u'\\', u'_');
    return name;
}

} // namespace

QString ProgramTitle() { return QStringLiteral("奎维拉－Quorvella"); }

QString ConfigFolder()
{
    QString d = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (d.isEmpty()) d = QDir::homePath() + QStringLiteral("/.config");
    return d + QStringLiteral("/quorvella");
}

QString SettingsFilePath(const QString& app)
{
    return ConfigFolder() + u'/' + sanitize(app) + QStringLiteral(".ini");
}

QString GetSetting(const QString& app, const QString& section, const QString& key, const QString& def)
{
    QSettings& s = settingsFor(app);
    s.sync();  // pick up what another copy of the program wrote
    const QVariant v = s.value(sanitize(section) + u'/' + sanitize(key));
    return v.isValid() ? v.toString() : def;
}

void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value)
{
    QSettings& s = settingsFor(app);
    s.setValue(sanitize(section) + u'/' + sanitize(key), value);
    s.sync();
}

void DeleteSetting(const QString& app, const QString& section, const QString& key)
{
    QSettings& s = settingsFor(app);
    if (key.isEmpty()) s.remove(sanitize(section));
    else s.remove(sanitize(section) + u'/' + sanitize(key));
    s.sync();
}

QStringList SettingKeys(const QString& app, const QString& section)
{
    QSettings& s = settingsFor(app);
    s.sync();
    s.beginGroup(sanitize(section));
    QStringList keys = s.childKeys();
    s.endGroup();
    return keys;
}

void ResetSettingsCache() { cache().clear(); }

} // namespace platform
