// How the program writes a file whole: into a temporary file beside it,
// renamed over the file once it is complete and on the disk. Until then, and
// whenever the save fails, the old file stays as it was.
//
// The temporary's name is the program's own, one no file of the user's has:
//   .<name>.quorvella-save-<pid>-XXXXXX
// hidden, the name of the file it replaces, the writer's process id and six
// letters or digits chosen at random. It is always a new file (mkstemp:
// O_EXCL, never through a link), readable by the user alone until it takes
// the mode of the file it replaces (a new file: the umask's) just before the
// rename. Only names that carry this mark are ever taken for leftovers of a
// save (saveleftovers.h). The control library has the same rule for its
// class store (softbtn/classstore.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace platform {

// The mark in a save temporary's name.
inline constexpr char kSaveTemporaryMark[] = ".quorvella-save-";

// What the name of a save temporary tells: the name of the file it was to
// replace and the process that wrote it. False for any other name.
bool ParseSaveTemporaryName(const QString& name, QString* target, pid_t* writer);

// One save of a file. open() makes the temporary, write() fills it,
// commit() puts it in the file's place; a save not committed removes its
// temporary when it goes. A file that is a link is saved where the link
// leads, as the user made it. A folder there, or a file the user may not
// write, is not replaced. Failures give the reason in the interface's language.
class SaveTemporary {
public:
    explicit SaveTemporary(const QString& file);
    ~SaveTemporary();
    SaveTemporary(const SaveTemporary&) = delete;
    SaveTemporary& operator=(const SaveTemporary&) = delete;

    bool open(QString* why = nullptr);
    // The temporary's descriptor while it is open (-1 otherwise).
    int handle() const { return fd_; }
    // The temporary file, and the file it replaces.
    const QString& path() const { return path_; }
    const QString& target() const { return target_; }
    bool write(const QByteArray& bytes, QString* why = nullptr);
    bool commit(QString* why = nullptr);
    // Removes the temporary; the file stays as it was.
    void discard();

private:
    bool fail(int error, QString* why);

    QString target_;
    QString path_;
    int fd_ = -1;
};

} // namespace platform
