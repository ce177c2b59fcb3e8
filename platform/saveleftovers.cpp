#include "platform/saveleftovers.h"
#include "platform/ownfolder.h"
#include "platform/savetemporary.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using FileId = QPair<dev_t, ino_t>;

// Which of some files a process holds open, by a look at every process's
// descriptors. A process of another user cannot reach a temporary, which
// is this user's and private until the rename; one of this user whose
// descriptors cannot be looked at (a process that made itself
// undumpable) might hold it: then nothing counts as free.
class OpenFiles {
public:
    explicit OpenFiles(const QSet<FileId>& wanted)
    {
        DIR* proc = ::opendir("/proc");
        if (!proc) {
            unsure_ = true;
            return;
        }
        const uid_t me = ::geteuid();
        while (const dirent* e = ::readdir(proc)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            const QByteArray process = QByteArray("/proc/") + e->d_name;
            const QByteArray fdDir = process + "/fd";
            DIR* fds = ::opendir(fdDir.constData());
            if (!fds) {
                struct stat owner {};
                // An ended process is simply gone.
                if (errno != ENOENT && ::stat(process.constData(), &owner) == 0 && owner.st_uid == me) unsure_ = true;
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

    bool free(const FileId& file) const { return !unsure_ && !open_.contains(file); }

private:
    QSet<FileId> open_;
    bool unsure_ = false;
};

bool processHasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

} // namespace

QStringList RemoveSaveLeftovers(const QString& folder, const std::function<bool(const QString& name)>& savedHere)
{
    if (!ForeignFolderReason(folder).isEmpty()) return {};
    struct Candidate {
        QString path;
        FileId id;
    };
    QList<Candidate> candidates;
    QSet<FileId> ids;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        QString target;
        pid_t writer = 0;
        if (!ParseSaveTemporaryName(name, &target, &writer) || !savedHere(target) || !processHasEnded(writer))
            continue;
        const QString path = dir.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        candidates.append({path, {st.st_dev, st.st_ino}});
        ids.insert({st.st_dev, st.st_ino});
    }
    if (candidates.isEmpty()) return {};
    const OpenFiles open(ids);
    QStringList removed;
    for (const Candidate& c : candidates) {
        if (!open.free(c.id)) continue;
        // Still the file judged above.
        struct stat st {};
        const QByteArray path = QFile::encodeName(c.path);
        if (::lstat(path.constData(), &st) != 0 || FileId{st.st_dev, st.st_ino} != c.id) continue;
        if (::unlink(path.constData()) == 0) removed << c.path;
    }
    return removed;
}

} // namespace platform
