// The file browser controls: a drive list over the mounted volumes, a folder
// list and a file list over the file system.
//
// Entries are sorted as a sorted list box sorts (letter case ignored, by the
// user's locale); hidden entries (names beginning with ".") are not listed.
// File patterns are ";"-separated wildcards matched without regard to case.
// The lists keep their entries as text and build their rows only while they
// are shown, so a hidden list can be walked quickly over a large tree.
#pragma once

#include <QComboBox>
#include <QList>
#include <QListWidget>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace platform {

// A ";"-separated list of wildcard patterns ("*.mp3;*.wav", "*.*"), matched
// against whole file names without regard to letter case. "*" and "*.*"
// match every name; an empty list counts as "*.*".
class FilePattern {
public:
    explicit FilePattern(const QString& patterns = QStringLiteral("*.*"));
    bool matches(const QString& name) const;
    const QString& text() const { return text_; }

private:
    QString text_;
    bool all_ = false;
    QSet<QString> suffixes_;  // "*.ext" patterns as case-folded ".ext"
    QList<QRegularExpression> others_;
};

// One sub-folder of a folder listing.
struct SubFolder {
    QString name;
    bool isLink = false;  // a symbolic link to a folder
};

// Reads a folder's visible sub-folders and files (unsorted). False when the
// folder cannot be opened (missing, not a folder, no permission).
bool ReadFolder(const QString& path, QList<SubFolder>* folders, QStringList* files);

// A path made absolute (against base) and clean, without a trailing "/"
// except for the root.
QString NormalFolderPath(const QString& path, const QString& base = QString());

// The drive list: one entry per mounted volume (the root folder first), shown
// with its label. Drive is the volume's mount point.
class VbDriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit VbDriveListBox(const QString& name, QWidget* parent = nullptr);
    QString Drive() const;
    // Chooses the volume that holds path; raises Change when the drive changes.
    void setDrive(const QString& path);
    int ListCount() const { return count(); }
    QString List(int index) const;  // the mount point of entry index
    int ListIndex() const { return currentIndex(); }
    void setListIndex(int index);
    // Reads the mounted volumes again.
    void Refresh();
    // The mount point of the volume that holds path.
    static QString VolumeOf(const QString& path);
signals:
    void Change();
private:
    void choose(int index, bool raise);
    bool quiet_ = false;
};

// The folder list: the open folder's ancestors, the open folder and its
// sub-folders. List(i) for i >= 0 is the full path of sub-folder i,
// List(-1) the open folder, List(-2) its parent and so on.
class VbDirListBox : public QListWidget {
    Q_OBJECT
public:
    explicit VbDirListBox(const QString& name, QWidget* parent = nullptr);
    QString Path() const { return path_; }
    // Opens a folder (relative paths count from the open one). False, and
    // nothing changes, when it cannot be read. Raises Change when the path changes.
    bool setPath(const QString& path);
    int ListCount() const { return static_cast<int>(subs_.size()); }
    QString List(int index) const;
    bool IsLink(int index) const;  // sub-folder index is a symbolic link
    // The highlighted entry, relative as List's index (-1: the open folder);
    // a click or the arrow keys move it. A double-click or Enter opens it.
    // The second press of a double-click is no click of its own: it raises
    // no Click and highlights nothing, whatever row is under the pointer by
    // then (a click that opened a folder has put other rows there).
    int ListIndex() const { return listIndex_; }
    // Highlights an entry and raises Click.
    void setListIndex(int index);
    // Reads the open folder again.
    void Refresh();
signals:
    void Change();
    void Click();
protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
private:
    bool load(const QString& path);
    void rebuildRows();
    void openHighlighted();
    // The sub-folders in list order.
    const QList<SubFolder>& sortedSubs() const;
    QString path_;
    QStringList ancestors_;  // full paths from the root down to the parent
    mutable QList<SubFolder> subs_;
    mutable bool subsSorted_ = false;
    int listIndex_ = -1;
    bool rowsStale_ = true;
    bool quiet_ = false;
    bool secondPress_ = false;  // the button is down for the second time of a double-click
};

// The file list: the files of one folder that match the pattern.
class VbFileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit VbFileListBox(const QString& name, QWidget* parent = nullptr);
    QString Path() const { return path_; }
    // Lists another folder; false (nothing changes) when it cannot be read.
    bool setPath(const QString& path);
    QString Pattern() const { return pattern_.text(); }
    void setPattern(const QString& pattern);
    int ListCount() const { return static_cast<int>(names_.size()); }
    QString List(int index) const;
    const QStringList& Names() const;
    bool Selected(int index) const;
    void setSelected(int index, bool on);
    int ListIndex() const;
    void setListIndex(int index);
    // The name of the entry at ListIndex, "" when none.
    QString FileName() const;
    // Reads the folder again (the selection is cleared).
    void Refresh();
signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void PathChange();
    void PatternChange();
protected:
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
private:
    void ensureRows() const;
    bool read(const QString& path, QStringList* names) const;
    QString path_;
    FilePattern pattern_;
    mutable QStringList names_;
    mutable bool namesSorted_ = false;
    mutable bool rowsStale_ = true;
    bool quiet_ = false;
};

} // namespace platform
