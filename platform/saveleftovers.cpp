#include "platform/saveleftovers.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {

// A file no process is seen to hold open. Processes whose descriptors
// cannot be looked at (another user's) might: then only a file left alone
// for a while counts.
class OpenFiles {
public:
    explicit OpenFiles(const QStringList& paths)
    {
        QSet<QPair<dev_t, ino_t>> wanted;
        for (const QString& p : paths) {
            struct stat st {};
            if (::stat(QFile::encodeName(p).constData(), &st) == 0) wanted.insert({st.st_dev, st.st_ino});
        }
        if (wanted.isEmpty()) return;
        DIR* proc = ::opendir("/proc");
        if (!proc) {
            unsure_ = true;
            return;
        }
        while (const dirent* e = ::readdir(proc)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const QByteArray fdDir = QByteArray("/proc/") + e->d_name + "/fd";
            DIR* fds = ::opendir(fdDir.constData());
            if (!fds) {
                if (errno == EACCES) unsure_ = true;  // an ended process is simply gone
                continue;
            }
            while (const dirent* f = ::readdir(fds)) {
                if (f->d_name[0] == '.') continue;
                struct stat st {};
                if (::stat((fdDir + '/' + f->d_name).constData(), &st) == 0 && wanted.contains({st.st_dev, st.st_ino}))
                    open_.insert({st.st_dev, st.st_ino});
            }
            ::closedir(fds);
        }
        ::closedir(proc);
    }

    bool stale(const QString& path) const
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        if (open_.contains({st.st_dev, st.st_ino})) return false;
        constexpr time_t kLeftAlone = 60;
        return !unsure_ || st.st_mtime + kLeftAlone < std::time(nullptr);
    }

private:
    QSet<QPair<dev_t, ino_t>> open_;
    bool unsure_ = false;
};

} // namespace

QStringList RemoveSaveLeftovers(const QString& folder, const std::function<bool(const QString& name)>& savedHere,
                                bool locks)
{
    // The save's temporary name: the file's name and six letters or digits.
    static const QRegularExpression temporary(QStringLiteral("^(.+)\\.[A-Za-z0-9]{6}$"));
    static const QRegularExpression lock(QStringLiteral("^(.+)\\.lock$"));
    QStringList temporaries, lockFiles;
    const QDir dir(folder);
    // Regular files only (no QDir::System): a pipe named like a lock would hold its reader.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort)) {
        const QRegularExpressionMatch m = temporary.match(name);
        if (m.hasMatch() && savedHere(m.captured(1))) temporaries << dir.filePath(name);
        const QRegularExpressionMatch l = lock.match(name);
        if (locks && l.hasMatch() && savedHere(l.captured(1))) lockFiles << dir.filePath(name);
    }
    QStringList removed;
    if (!temporaries.isEmpty()) {
        const OpenFiles open(temporaries);
        for (const QString& path : temporaries)
            if (open.stale(path) && QFile::remove(path)) removed << path;
    }
    for (const QString& path : lockFiles) {
        // The lock's own rule: stale once its process has ended; taking it
        // removes it then, and letting it go removes the lock file.
        QLockFile held(path);
        if (!held.tryLock(0)) continue;
        held.unlock();
        removed << path;
    }
    return removed;
}

} // namespace platform
