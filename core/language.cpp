/*
 * Keeps the language file's path in a function-local static and reads captions from that file as
 * profile entries. A caption with no stored value gets its default written back, so the file fills
 * itself. ReadLanguageCaptions does this for a whole section through one ProfileSection and one
 * save. SetUpLanguageFile must run first: it points the path at the program folder's file and,
 * when that file is absent, copies the shipped one found beside the executable or in
 * ../share/quorvella.
 */
#include "core/language.h"
#include "platform/profile.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/wholefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace core {

namespace {
const QString kFileName = QStringLiteral("language.dat");
constexpr int kBufferBytes = 256;
} // namespace

QString& LanguageFilePath()
{
    // A function-local static is built on first use, so it is ready whenever it is called; it
    // stays empty until SetUpLanguageFile fills it.
    static QString path;
    return path;
}

QString ReadLanguageCaption(const QString& section, const QString& key, const QString& def)
{
    int count = 0;
    const QString v = platform::GetProfileString(section, key, QString(), LanguageFilePath(), kBufferBytes, &count);
    if (count > 0) return v;
    platform::WriteProfileString(section, key, def, LanguageFilePath());
    return def;
}

QStringList ReadLanguageCaptions(const QString& section, const QList<QPair<QString, QString>>& keysAndDefaults)
{
    QStringList keys;
    for (const auto& kd : keysAndDefaults) keys << kd.first;
    platform::ProfileSection file(LanguageFilePath(), section, keys);
    QStringList captions;
    captions.reserve(keysAndDefaults.size());
    for (const auto& [key, def] : keysAndDefaults) {
        const std::optional<QString> stored = file.value(key, kBufferBytes);
        // An empty stored value is treated as missing and replaced by the default.
        if (stored && !stored->isEmpty()) {
            captions << *stored;
        } else {
            file.set(key, def);
            captions << def;
        }
    }
    file.save();  // a file that cannot be written leaves the captions as they were
    return captions;
}

QString ShippedLanguageFile()
{
    const QString exe = platform::ExecutablePath();
    if (exe.isEmpty()) return {};
    const QString dir = QFileInfo(exe).absolutePath();
    // The executable's own folder is searched before the installed data folder, and the first
    // regular file found wins.
    for (const QString& folder : {dir, QDir(dir + QStringLiteral("/../share/quorvella")).absolutePath()}) {
        const QString found = platform::FindCaseBlind(folder, kFileName);
        if (!found.isEmpty() && QFileInfo(found).isFile()) return found;
    }
    return {};
}

void SetUpLanguageFile()
{
    const QString path = platform::ProgramFile(kFileName);
    LanguageFilePath() = path;
    // An existing file is never replaced, so captions already stored there are kept.
    if (QFileInfo::exists(path)) return;
    const QString shipped = ShippedLanguageFile();
    if (shipped.isEmpty()) return;
    // Copied whole or not at all: a missing file only means captions are seeded afresh.
    QByteArray bytes;
    if (platform::ReadWholeFile(shipped, &bytes) == platform::WholeFile::Read) platform::WriteFileAtomic(path, bytes);
}

} // namespace core
