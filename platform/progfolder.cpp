/*
 * Finds the folder the program keeps its files in, and names files inside it without regard to
 * letter case. ProgramFolder chooses once, until ResetProgramFolder: QUORVELLA_HOME, else the
 * executable's folder when writable and this user's, else a per-user folder under the data home
 * seeded with shipped defaults. ProgramFile and ResolveCaseBlind go through FindCaseBlind to match
 * names case-blind.
 */
#include "platform/progfolder.h"
#include "platform/ownfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {
QString& cachedFolder()
{
    static QString f;
    return f;
}

QString dataHome()
{
    QString d = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME is passed over, as the XDG rules require an absolute path;
    // the home's .local/share is used instead.
    if (!d.startsWith(u'/')) d = HomeFolder() + QStringLiteral("/.local/share");
    return d;
}

// Copies the defaults shipped beside the installed program into a fresh
// per-user program folder, without overwriting anything.
void seedFrom(const QString& from, const QString& to)
{
    QDir src(from);
    if (!src.exists()) return;
    for (const QFileInfo& fi : src.entryInfoList(QDir::Files)) {
        const QString target = to + QLatin1Char('/') + fi.fileName();
        if (!QFileInfo::exists(target)) QFile::copy(fi.absoluteFilePath(), target);
    }
}
} // namespace

QString ExecutablePath()
{
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    QFileInfo fi(QStringLiteral("/proc/self/exe"));
    // Before the application object exists, the kernel's link to the running executable gives its
    // path.
    return fi.symLinkTarget();
}

QString ExecutableName()
{
    QString name = QFileInfo(ExecutablePath()).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) name.chop(4);
    return name;
}

QString ResolveCaseBlind(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path)) return path;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QFileInfo::exists(p)) return p;
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    // Example: "Data\\File.ini" becomes "Data/File.ini", searched in "Data"; "x.ini" is searched
    // in "." and "/x.ini" in "/".
    const QString dir = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : p.left(slash));
    const QString found = FindCaseBlind(dir, p.mid(slash + 1));
    if (found.isEmpty()) return path;
    // A bare name stays bare rather than keeping the "./" that the search in "." put before it.
    return slash < 0 ? QFileInfo(found).fileName() : QDir::cleanPath(found);
}

QString ProgramFolder()
{
    QString& f = cachedFolder();
    if (!f.isEmpty()) return f;

    // A folder another user owns is never made nor written (saves say so).
    const QString env = qEnvironmentVariable("QUORVELLA_HOME");
    if (!env.isEmpty()) {
        MakeOwnFolder(env);
        f = QDir(env).absolutePath();
        return f;
    }
    const QString exe = ExecutablePath();
    const QString exeDir = exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath();
    if (!exeDir.isEmpty() && QFileInfo(exeDir).isWritable() && ForeignFolderReason(exeDir).isEmpty()) {
        f = exeDir;
        return f;
    }
    const QString user = dataHome() + QStringLiteral("/quorvella");
    const bool own = MakeOwnFolder(user);
    // Defaults are seeded only when the folder could be made as this user's; a file already in it
    // is not replaced.
    if (own && !exeDir.isEmpty()) seedFrom(QDir(exeDir + QStringLiteral("/../share/quorvella")).absolutePath(), user);
    f = user;
    return f;
}

void ResetProgramFolder() { cachedFolder().clear(); }

QString FindCaseBlind(const QString& dir, const QString& name)
{
    const QString exact = dir + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact)) return exact;
    QDir d(dir);
    if (!d.exists()) return {};
    const QStringList entries = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir + QLatin1Char('/') + e;
    return {};
}

QString ProgramFile(const QString& name)
{
    QString n = name;
    while (n.startsWith(QLatin1Char('\\')) || n.startsWith(QLatin1Char('/'))) n.remove(0, 1);
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString folder = ProgramFolder();
    const QString found = FindCaseBlind(folder, n);
    return found.isEmpty() ? folder + QLatin1Char('/') + n : found;
}

} // namespace platform
