/*
 * Implements the folder-browsing controls: a drive list of mount points, a folder list and a file
 * list filtered by name patterns. ReadFolder reads one folder's entries, following drive paths to
 * their local folder. NormalFolderPath turns a relative path into a full one before any list loads
 * it. Each list holds its data apart from its rows: names are sorted and rows built only when
 * first asked for or shown (the rowsStale_ and sorted flags). Each list raises quiet_ while the
 * program changes rows, so that only the user's actions, or an explicit emit, raise Click or
 * Change.
 */
#include "platform/standardicon.h"
#include "platform/vbfilecontrols.h"
#include "platform/drives.h"
#include "platform/listorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QStyle>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace platform {

// ---------------------------------------------------------------- FilePattern

namespace {
bool hasWildcard(const QString& s)
{
    return s.contains(u'*') || s.contains(u'?');
}

// A whole-name wildcard as a regular expression: "*" any run, "?" one character.
QRegularExpression wildcardExpression(const QString& pattern)
{
    QString rx;
    rx.reserve(pattern.size() * 2 + 4);
    for (QChar c : pattern) {
        if (c == u'*') rx += QStringLiteral(".*");
        else if (c == u'?') rx += u'.';
        else rx += QRegularExpression::escape(QString(c));
    }
    // Anchored, so the whole name must match ("a*" does not match "ba"). Case-insensitive, so
    // "*.MP3" matches "x.mp3". DotMatchesEverything lets "*" and "?" stand for any character at
    // all.
    return QRegularExpression(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
}
} // namespace

// Splits the text at semicolons and sorts each pattern into a kind. For example, "*.mp3;
// *.tar.gz;a?.txt" gives the suffixes ".mp3" and ".tar.gz" and one expression for "a?.txt".
FilePattern::FilePattern(const QString& patterns) : text_(patterns)
{
    bool any = false;
    for (QString p : patterns.split(u';')) {
        p = p.trimmed();
        if (p.isEmpty()) continue;
        any = true;
        // Both mean every name, names without a dot included.
        if (p == QLatin1String("*") || p == QLatin1String("*.*")) {
            all_ = true;
        } else if (p.startsWith(QLatin1String("*.")) && !hasWildcard(p.mid(2))) {
            // Kept with its dot and case folded, as matches() compares each tail of the name.
            // "*.a*" has a wildcard after "*." and goes to the expressions instead.
            suffixes_.insert(p.mid(1).toCaseFolded());
        } else {
            others_ << wildcardExpression(p);
        }
    }
    // Empty text, or text with only semicolons and blanks, lets every name through.
    if (!any) all_ = true;
}

bool FilePattern::matches(const QString& name) const
{
    if (all_) return true;
    if (!suffixes_.isEmpty()) {
        // Folded like the suffixes. "Song.Tar.GZ" becomes "song.tar.gz", and its tails ".tar.gz"
        // and ".gz" are looked up in turn.
        const QString folded = name.toCaseFolded();
        // Every ".tail" of the name, so "*.tar.gz" works as well as "*.mp3".
        for (qsizetype p = folded.indexOf(u'.'); p >= 0; p = folded.indexOf(u'.', p + 1))
            if (suffixes_.contains(folded.mid(p))) return true;
    }
    for (const QRegularExpression& rx : others_)
        if (rx.match(name).hasMatch()) return true;
    return false;
}

// ---------------------------------------------------------------- folders

bool ReadFolder(const QString& path, QList<SubFolder>* folders, QStringList* files)
{
    // Either out-list may be null to skip that kind of entry. Returns false only when the folder
    // cannot be opened or resolved. Entries are appended in the order the file system gives,
    // unsorted.
    if (IsDrivePath(path)) {
        // A folder of the disc in an optical drive; an audio disc's root lists its tracks.
        const DrivePathTarget t = ResolveDrivePath(path);
        if (t.kind == DrivePathTarget::Kind::AudioRoot) {
            if (files) *files << t.names;
            return true;
        }
        // A drive path that resolves to a local folder is read as that folder. Any other kind of
        // target counts as a failure.
        return t.kind == DrivePathTarget::Kind::Local && QFileInfo(t.local).isDir() && ReadFolder(t.local, folders, files);
    }
    // Encoded in the local file-name encoding, so names that are not valid text still reach
    // opendir as they are.
    const QByteArray native = QFile::encodeName(path);
    DIR* d = opendir(native.constData());
    if (!d) return false;
    // Used only to stat entries whose type readdir does not tell.
    const QByteArray prefix = native.endsWith('/') ? native : native + '/';
    while (dirent* e = readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.') continue;  // ".", ".." and hidden entries
        bool isDir = false, isFile = false, isLink = false;
        unsigned char type = e->d_type;
        // Some file systems report no type. Links are followed with stat, so a link to a folder is
        // listed as a folder marked isLink. Devices, sockets and pipes are neither folder nor file
        // and are dropped.
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat st {};
            const QByteArray full = prefix + n;
            if (type == DT_UNKNOWN) {
                // An entry that vanished between readdir and lstat is skipped.
                if (lstat(full.constData(), &st) != 0) continue;
                isLink = S_ISLNK(st.st_mode);
            } else {
                isLink = true;
            }
            if (isLink && stat(full.constData(), &st) != 0) continue;  // a dangling link
            isDir = S_ISDIR(st.st_mode);
            isFile = S_ISREG(st.st_mode);
        } else {
            isDir = type == DT_DIR;
            isFile = type == DT_REG;
        }
        if (isDir && folders) folders->append(SubFolder{QFile::decodeName(n), isLink});
        else if (isFile && files) files->append(QFile::decodeName(n));
    }
    closedir(d);
    return true;
}

// A relative path is joined to base, or to the current folder when base is empty, then cleaned.
// For example, "../b" with base "/home/u/a" gives "/home/u/b". Drive paths are joined with a
// backslash and handed to NormalDrivePath instead.
QString NormalFolderPath(const QString& path, const QString& base)
{
    if (IsDrivePath(path)) return NormalDrivePath(path);
    if (IsDrivePath(base) && !QDir::isAbsolutePath(path)) return NormalDrivePath(base + u'\\' + path);
    QString p = path;
    if (!QDir::isAbsolutePath(p)) p = (base.isEmpty() ? QDir::currentPath() : base) + u'/' + p;
    p = QDir::cleanPath(p);
    return p.isEmpty() ? QStringLiteral("/") : p;
}

// ---------------------------------------------------------------- VbDriveListBox

namespace {
// True for a volume the drive list leaves out: kernel and runtime trees, loop devices, and
// anything backed neither by a /dev device nor by a network or FUSE file system.
bool pseudoMount(const QStorageInfo& v)
{
    const QString root = v.rootPath();
    for (const char* p : {"/proc", "/sys", "/dev", "/run/user", "/snap"})
        if (root == QLatin1String(p) || root.startsWith(QLatin1String(p) + u'/')) return true;
    const QByteArray dev = v.device();
    if (dev.startsWith("/dev/loop")) return true;
    const QByteArray fs = v.fileSystemType();
    static const QList<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "9p"};
    // Kept only when it has a real device or is a known network or FUSE mount. Anything else left
    // over, such as a memory file system, is excluded.
    if (dev.startsWith("/dev/") || network.contains(fs) || fs.startsWith("fuse.")) return false;
    return true;
}
} // namespace

VbDriveListBox::VbDriveListBox(const QString& name, QWidget* parent) : QComboBox(parent)
{
    setObjectName(name);
    Refresh();
    // activated fires only on the user's choice, not on setCurrentIndex, so this Change stands for
    // the user picking a drive.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!quiet_) emit Change();
    });
}

void VbDriveListBox::Refresh()
{
    // "/" is always listed first, whatever the volume list says. A refresh keeps the chosen drive
    // when it is still mounted and never emits Change, not even when the choice falls back to "/".
    const QString current = Drive();
    quiet_ = true;
    clear();
    QStringList roots{QStringLiteral("/")};
    QStringList labels{QString()};
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        if (!v.isValid()) continue;
        const QString root = v.rootPath();
        if (root == QLatin1String("/")) {
            labels[0] = v.displayName() == root ? QString() : v.displayName();
            continue;
        }
        // Skips a root that is already listed, as when one path is mounted twice, and one that is
        // not a readable folder.
        if (pseudoMount(v) || roots.contains(root) || !QFileInfo(root).isDir()) continue;
        roots << root;
        labels << (v.displayName() == root ? QString() : v.displayName());
    }
    for (qsizetype i = 0; i < roots.size(); ++i) {
        // For example, root "/mnt/usb" labelled "STICK" shows "/mnt/usb [STICK]". The item data
        // keeps the bare root, which Drive() and List() return.
        const QString shown = labels[i].isEmpty() ? roots[i] : roots[i] + QStringLiteral(" [") + labels[i] + u']';
        addItem(StandardIcon(QStyle::SP_DriveHDIcon), shown, roots[i]);
    }
    const int keep = findData(current);
    setCurrentIndex(keep >= 0 ? keep : 0);
    quiet_ = false;
}

QString VbDriveListBox::Drive() const { return currentIndex() >= 0 ? currentData().toString() : QString(); }

QString VbDriveListBox::List(int index) const
{
    return (index >= 0 && index < count()) ? itemData(index).toString() : QString();
}

// Independent of the listed items: it asks the system which mount holds the path, and gives "/"
// when that cannot be told.
QString VbDriveListBox::VolumeOf(const QString& path)
{
    const QStorageInfo v(path);
    return v.isValid() ? v.rootPath() : QStringLiteral("/");
}

void VbDriveListBox::choose(int index, bool raise)
{
    // An out-of-range index, such as -1 from setDrive, is ignored. Change is raised only when the
    // index really moves.
    if (index < 0 || index >= count()) return;
    const bool changed = index != currentIndex();
    quiet_ = true;
    setCurrentIndex(index);
    quiet_ = false;
    if (raise && changed) emit Change();
}

void VbDriveListBox::setDrive(const QString& path)
{
    // The deepest listed mount point that holds the path.
    const QString p = NormalFolderPath(path);
    int best = -1;
    qsizetype bestLen = -1;
    for (int i = 0; i < count(); ++i) {
        const QString root = List(i);
        // The appended "/" keeps "/mnt/usb2" from counting as under "/mnt/usb". For "/mnt/usb/a"
        // with roots "/", "/mnt" and "/mnt/usb", the longest root, "/mnt/usb" (8 characters),
        // wins.
        const bool holds = root == QLatin1String("/") || p == root || p.startsWith(root + u'/');
        if (holds && root.size() > bestLen) {
            best = i;
            bestLen = root.size();
        }
    }
    choose(best, true);
}

void VbDriveListBox::setListIndex(int index) { choose(index, true); }

// ---------------------------------------------------------------- VbDirListBox

VbDirListBox::VbDirListBox(const QString& name, QWidget* parent) : QListWidget(parent)
{
    setObjectName(name);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are the ancestors (root first), then the open folder, then its subfolders. A row maps
    // to the index row minus ancestors minus 1. With "/home/u", row 0 "/" is -3, row 2 "/home/u"
    // is -1 and row 3 is subfolder 0.
    load(QDir::homePath());
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) {
        // A click only highlights; opening takes a double-click or Enter. Clicks made during a
        // rebuild, and the release of a double-click's second press, are ignored.
        if (quiet_ || secondPress_) return;
        listIndex_ = row(it) - static_cast<int>(ancestors_.size()) - 1;
        emit Click();
    });
    // The arrow keys move the highlight without opening anything.
    connect(this, &QListWidget::currentRowChanged, this, [this](int r) {
        if (!quiet_ && r >= 0) listIndex_ = r - static_cast<int>(ancestors_.size()) - 1;
    });
}

void VbDirListBox::openHighlighted()
{
    // After a click that opened a folder, the highlight is that folder: a
    // double-click then opens nothing further.
    const QString target = List(listIndex_);
    // With index -1 the target is the open folder itself, so nothing happens. If setPath fails
    // because the folder is gone, the list stays as it was.
    if (!target.isEmpty() && target != path_) setPath(target);
}

void VbDirListBox::mousePressEvent(QMouseEvent* e)
{
    secondPress_ = false;
    QListWidget::mousePressEvent(e);
}

void VbDirListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Not handed to the list view: when the rows changed since the first
    // press, it takes this press for a new one on the row now under the
    // pointer, which would highlight that row and click it on release.
    secondPress_ = true;
    // Only a left double-click opens. A double press of any other button does nothing at all here.
    if (e->button() == Qt::LeftButton) openHighlighted();
}

void VbDirListBox::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);  // no click while secondPress_ holds
    // Cleared after the release, so the next single click counts again.
    secondPress_ = false;
}

void VbDirListBox::keyPressEvent(QKeyEvent* e)
{
    // Enter with a modifier goes to the list view as usual.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        openHighlighted();
        return;
    }
    QListWidget::keyPressEvent(e);
}

bool VbDirListBox::load(const QString& path)
{
    QList<SubFolder> subs;
    // Nothing changes on failure, so a caller can keep the old folder. load emits no Change;
    // setPath does.
    if (!ReadFolder(path, &subs, nullptr)) return false;
    path_ = path;
    subs_ = std::move(subs);
    subsSorted_ = false;
    ancestors_.clear();
    if (IsDrivePath(path)) {
        // "F:\a\b" has the ancestors "F:\" and "F:\a".
        for (qsizetype p = path.indexOf(u'\\', 3); p >= 0; p = path.indexOf(u'\\', p + 1)) ancestors_ << path.left(p);
        // A root such as "F:\" (3 characters) has no ancestors. For "F:\a\b", the search from
        // index 3 finds "F:\a", and then "F:\" is put in front.
        if (path.size() > 3) ancestors_.prepend(path.left(3));
    } else {
        // Climbs parent by parent, putting each in front, so "/home/u" gives ["/", "/home"]. The
        // path must be absolute and clean, as NormalFolderPath makes it, for the climb to reach
        // "/".
        for (QString up = path; up != QLatin1String("/");) {
            up = QFileInfo(up).path();
            ancestors_.prepend(up);
        }
    }
    // Every load, even a refresh of the same folder, moves the highlight back to the open folder.
    listIndex_ = -1;
    rowsStale_ = true;
    if (isVisible()) rebuildRows();
    return true;
}

bool VbDirListBox::setPath(const QString& path)
{
    const QString p = NormalFolderPath(path, path_);
    // Relative paths are taken from the open folder. The folder is reread even when unchanged, but
    // Change fires only for a new path.
    const bool changed = p != path_;
    if (!load(p)) return false;
    if (changed) emit Change();
    return true;
}

void VbDirListBox::Refresh()
{
    // load fails before touching ancestors_, so the loop below walks the old folder's ancestors,
    // deepest first. Settling on one emits Change.
    if (!load(path_)) {
        // The folder went away: fall back to the nearest ancestor that is there.
        for (qsizetype i = ancestors_.size() - 1; i >= 0; --i)
            if (setPath(ancestors_[i])) return;
    }
}

const QList<SubFolder>& VbDirListBox::sortedSubs() const
{
    // Collating names loads the locale's collation tables: done when an
    // entry is first asked for or shown, not for a list nobody looks at.
    if (!subsSorted_) {
        // A stable sort keeps the file system's order among names that ListBoxLess ranks equal.
        std::stable_sort(subs_.begin(), subs_.end(), [](const SubFolder& a, const SubFolder& b) {
            return ListBoxLess(a.name, b.name);
        });
        subsSorted_ = true;
    }
    return subs_;
}

QString VbDirListBox::List(int index) const
{
    if (index >= 0) {
        // Checked against the unsorted size, so an out-of-range index does not trigger the sort.
        if (index >= subs_.size()) return {};
        const QString& name = sortedSubs()[index].name;
        // "F:\" plus "x" gives "F:\x", while "F:\a" plus "x" gives "F:\a\x".
        if (IsDrivePath(path_)) return path_ + (path_.endsWith(u'\\') ? QString() : QStringLiteral("\\")) + name;
        // Keeps the root from giving "//etc".
        return (path_ == QLatin1String("/") ? QString() : path_) + u'/' + name;
    }
    if (index == -1) return path_;
    // With ancestors ["/", "/home"], -2 gives "/home", -3 gives "/", and -4 gives "".
    const qsizetype a = ancestors_.size() + 1 + index;  // -2 is the parent
    return (a >= 0 && a < ancestors_.size()) ? ancestors_[a] : QString();
}

bool VbDirListBox::IsLink(int index) const { return index >= 0 && index < subs_.size() && sortedSubs()[index].isLink; }

void VbDirListBox::setListIndex(int index)
{
    // Valid indexes run from the root's negative index up to ListCount() - 1. Click is emitted
    // even when the index is unchanged. On stale rows only the index is stored, and rebuildRows
    // highlights it later.
    const int first = -static_cast<int>(ancestors_.size()) - 1;
    if (index < first || index >= ListCount()) return;
    listIndex_ = index;
    if (!rowsStale_) {
        quiet_ = true;
        setCurrentRow(index - first);
        quiet_ = false;
    }
    emit Click();
}

void VbDirListBox::showEvent(QShowEvent* e)
{
    if (rowsStale_) rebuildRows();
    QListWidget::showEvent(e);
}

void VbDirListBox::rebuildRows()
{
    quiet_ = true;
    clear();
    QStyle* st = style();
    const QIcon open = st->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = st->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon link = st->standardIcon(QStyle::SP_DirLinkIcon);
    int depth = 0;
    auto add = [this](const QIcon& icon, const QString& text, int indent) {
        // Two spaces of indent per level of depth.
        addItem(new QListWidgetItem(icon, QString(indent * 2, u' ') + text));
    };
    // A folder shows its own name; a root (of the file system or a drive) its whole path.
    auto shown = [](const QString& p) {
        if (p == QLatin1String("/") || (IsDrivePath(p) && p.size() == 3)) return p;
        // For a drive path such as "F:\a", shows "a".
        if (IsDrivePath(p)) return p.mid(p.lastIndexOf(u'\\') + 1);
        return QFileInfo(p).fileName();
    };
    for (const QString& a : ancestors_) {
        add(open, shown(a), depth);
        ++depth;
    }
    add(open, shown(path_), depth);
    ++depth;
    for (const SubFolder& s : sortedSubs()) add(s.isLink ? link : closed, s.name, depth);
    // Index -1 lands on the open folder's row.
    setCurrentRow(static_cast<int>(ancestors_.size()) + 1 + listIndex_);
    rowsStale_ = false;
    quiet_ = false;
}

// ---------------------------------------------------------------- VbFileListBox

VbFileListBox::VbFileListBox(const QString& name, QWidget* parent) : QListWidget(parent)
{
    setObjectName(name);
    setUniformItemSizes(true);
    // Several files can be selected at once.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    path_ = QDir::homePath();
    // A read failure here just leaves the list empty.
    read(path_, &names_);
    // Fires for every change of the current row the user makes, arrow keys included. Rebuilds are
    // muted by quiet_.
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (!quiet_) emit Click();
    });
}

bool VbFileListBox::read(const QString& path, QStringList* names) const
{
    QStringList all;
    // Fills names only on success, in the file system's order, keeping the names the pattern lets
    // through.
    if (!ReadFolder(path, nullptr, &all)) return false;
    names->clear();
    names->reserve(all.size());
    for (const QString& n : all)
        if (pattern_.matches(n)) names->append(n);
    return true;
}

bool VbFileListBox::setPath(const QString& path)
{
    const QString p = NormalFolderPath(path, path_);
    QStringList names;
    // A folder that cannot be read leaves the path and the names as they were. The folder is
    // reread even when unchanged, but PathChange fires only for a new path.
    if (!read(p, &names)) return false;
    const bool changed = p != path_;
    path_ = p;
    names_ = std::move(names);
    namesSorted_ = false;
    rowsStale_ = true;
    if (isVisible()) ensureRows();
    if (changed) emit PathChange();
    return true;
}

void VbFileListBox::setPattern(const QString& pattern)
{
    pattern_ = FilePattern(pattern);
    Refresh();
    // Emitted even when the pattern text is unchanged.
    emit PatternChange();
}

void VbFileListBox::Refresh()
{
    QStringList names;
    // An unreadable folder empties the list but keeps path_, so a later Refresh can find it again.
    if (read(path_, &names)) names_ = std::move(names);
    else names_.clear();
    namesSorted_ = false;
    rowsStale_ = true;
    if (isVisible()) ensureRows();
}

const QStringList& VbFileListBox::Names() const
{
    // Sorted when first asked for or shown (see VbDirListBox::sortedSubs).
    if (!namesSorted_) {
        SortLikeListBox(names_);
        namesSorted_ = true;
    }
    return names_;
}

QString VbFileListBox::List(int index) const
{
    // The bounds check uses the unsorted size, so it does not trigger the sort.
    return (index >= 0 && index < names_.size()) ? Names()[index] : QString();
}

void VbFileListBox::ensureRows() const
{
    if (!rowsStale_) return;
    // const so that const getters can build rows. quiet_ keeps clear() and addItems from moving
    // the current row with a Click.
    auto* self = const_cast<VbFileListBox*>(this);
    self->quiet_ = true;
    self->clear();
    self->addItems(Names());
    self->quiet_ = false;
    rowsStale_ = false;
}

bool VbFileListBox::Selected(int index) const
{
    // Does not build rows, so a list not yet shown reports nothing selected.
    if (rowsStale_ || index < 0 || index >= count()) return false;
    return item(index)->isSelected();
}

void VbFileListBox::setSelected(int index, bool on)
{
    // Rows are built first, so a selection made before the list is shown holds.
    ensureRows();
    if (index >= 0 && index < count()) item(index)->setSelected(on);
}

int VbFileListBox::ListIndex() const { return rowsStale_ ? -1 : currentRow(); }

void VbFileListBox::setListIndex(int index)
{
    ensureRows();
    // -1 clears the current row. Because setCurrentRow's own signal is muted, Click is emitted
    // here exactly once.
    if (index < -1 || index >= count()) return;
    quiet_ = true;
    setCurrentRow(index);
    if (index >= 0) item(index)->setSelected(true);
    quiet_ = false;
    emit Click();
}

// The bare name without the folder. Empty when no row is current or the rows are not built.
QString VbFileListBox::FileName() const { return List(ListIndex()); }

void VbFileListBox::showEvent(QShowEvent* e)
{
    ensureRows();
    QListWidget::showEvent(e);
}

void VbFileListBox::mousePressEvent(QMouseEvent* e)
{
    // Button codes are 1, 2 and 4, with 0 for any other button. The shift codes add up, so
    // Ctrl+Shift gives 3.
    int b = 0;
    if (e->button() == Qt::LeftButton) b = 1;
    else if (e->button() == Qt::RightButton) b = 2;
    else if (e->button() == Qt::MiddleButton) b = 4;
    int shift = 0;
    if (e->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (e->modifiers() & Qt::ControlModifier) shift |= 2;
    if (e->modifiers() & Qt::AltModifier) shift |= 4;
    // The right button keeps the selection, so selected files can be dragged with it.
    if (e->button() != Qt::RightButton) QListWidget::mousePressEvent(e);
    // Emitted after the list view has handled the press, so the current row has already moved for
    // a left press.
    emit MouseDown(b, shift, e->position().x(), e->position().y());
}

void VbFileListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    QListWidget::mouseDoubleClickEvent(e);
    // Emitted for any left double-click, also on empty space below the rows.
    if (e->button() == Qt::LeftButton) emit DblClick();
}

} // namespace platform
