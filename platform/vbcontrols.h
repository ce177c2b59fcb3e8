// Standard controls with the behaviour the program's windows rely on:
// captions, colours as &H00BBGGRR numbers, list boxes that answer "" past
// their end and raise Click when their index is set, timers whose
// Enabled = True leaves a running timer alone, and menu items with captions,
// check marks and enabled states.
#pragma once

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QListView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMetaMethod>
#include <QObject>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace platform {

// &H00BBGGRR colour numbers; &H800000nn is system colour nn (&H80000012
// button text ...), taken from the application's palette.
QColor VbColor(long bgr);
constexpr long vbButtonText = 0x80000012L;
long VbColorOf(const QColor& c);

// Mouse buttons (1 left, 2 right, 4 middle) and shift state (1 Shift,
// 2 Ctrl, 4 Alt) as the classic mouse events report them.
int VbButtonOf(Qt::MouseButtons b);
int VbShiftOf(Qt::KeyboardModifiers m);

class VbLabel : public QLabel {
    Q_OBJECT
public:
    explicit VbLabel(const QString& name, QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    // While a held caption shows, other captions are passed over.
    void setCaption(const QString& c)
    {
        if (held_) return;
        showCaption(c);
    }
    // Shows a caption that stays until the user acts (the next key or mouse
    // press in any window of the program): a failure that must not flash by.
    void setHeldCaption(const QString& c);
    bool CaptionHeld() const { return held_; }
    void ReleaseCaption();
    // A label with AutoSize takes the size of its caption whenever the caption changes.
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on)
    {
        autoSize_ = on;
        if (on) adjustSize();
    }
    long ForeColor() const { return foreColor_; }
    void setForeColor(long bgr);
    long BackColor() const { return backColor_; }
    void setBackColor(long bgr);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
    // A one-line caption wider than the label ends (or starts, or breaks in
    // the middle) with "…" instead of being cut off; Qt::ElideNone (the
    // default) draws it as it is. Set the whole caption as the tool tip.
    Qt::TextElideMode ElideMode() const { return elide_; }
    void setElideMode(Qt::TextElideMode mode)
    {
        elide_ = mode;
        update();
    }
    // The caption as the label draws it: elided where it does not fit.
    QString ShownText() const;
    // A one-line caption wider than the label is drawn in a smaller size of
    // the label's face (down to 6 points) instead of being cut off; the font
    // the label has when this is turned on is the one it grows back to.
    void setShrinkToFit(bool on);
    // True while something handles its Click (it is then a button).
    bool HasClickHandler() const { return isSignalConnected(QMetaMethod::fromSignal(&VbLabel::Click)); }
signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);
    // Every caption set, in order (the status line's texts flash by while events run).
    void CaptionChanged(const QString& caption);
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
private:
    void showCaption(const QString& c)
    {
        setText(c);
        if (autoSize_) adjustSize();
        if (shrinkToFit_) fitFont();
        emit CaptionChanged(c);
    }
    void fitFont();
    long foreColor_ = 0;
    long backColor_ = 0xFFFFFF;
    bool pressed_ = false;
    bool autoSize_ = false;
    bool held_ = false;
    QObject* holdWatch_ = nullptr;
    Qt::TextElideMode elide_ = Qt::ElideNone;
    bool shrinkToFit_ = false;
    QFont fullFont_;  // the size a shrunk caption grows back to
};

class VbTimer : public QObject {
    Q_OBJECT
public:
    explicit VbTimer(const QString& name, int intervalMs = 0, QObject* parent = nullptr);
    int Interval() const { return interval_; }
    // Changing the interval of an enabled timer starts its count afresh.
    void setInterval(int ms);
    bool Enabled() const { return enabled_; }
    // Off -> on starts the count afresh; on -> on changes nothing.
    void setEnabled(bool on);
signals:
    void Timer();
private:
    void apply();
    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = false;
};

// A list box. Indexes count from 0; ListIndex -1 means no selection.
//
// The classic list's behaviour: List(i) past the end gives "", setting
// ListIndex raises Click, FindString is a prefix search, ItemFromPoint gives
// the nearest entry. Entries and their selection state are held by the list
// itself (not by the view's selection model), so reading and setting the
// selection of single entries stays cheap with 100 000 entries.
//
// Selection modes (setSelectionMode): SingleSelection, MultiSelection (a click
// toggles an entry) and ExtendedSelection (Shift and Ctrl extend). In a
// single-selection list ListIndex is the selected entry. In the
// multi-selection modes it is the entry with the focus, selected or not:
// setting it moves the focus and leaves the selection as it is (-1 clears it).
class VbListModel;
class VbListBox : public QListView {
    Q_OBJECT
public:
    explicit VbListBox(const QString& name, QWidget* parent = nullptr);
    ~VbListBox() override;

    void AddItem(const QString& text, int index = -1);
    void AddItems(const QStringList& texts);  // appends many at once
    void RemoveItem(int index);
    // The text at index, "" when out of range.
    QString List(int index) const;
    void setList(int index, const QString& text);
    int ListCount() const;
    // Changes with every entry added, removed or replaced (never with the selection).
    quint64 ContentVersion() const;
    int ListIndex() const;
    // Selects index (or none with -1) and raises Click, as the classic list does.
    void setListIndex(int index);
    bool Selected(int index) const;
    void setSelected(int index, bool on);
    int SelCount() const;
    // Deselects every entry (ListIndex stays).
    void ClearSelection();
    void clearSelection() { ClearSelection(); }
    void Clear();
    int TopIndex() const;
    void setTopIndex(int index);
    // Scrolls the entry into view.
    void ScrollToIndex(int index);
    QStringList Items() const;
    // Makes the list one of titles: each entry added is kept as it is and
    // shown, read (List, Items) and searched as titleOf(entry), made the
    // first time it is needed. An empty function shows the entries again.
    void setTitleMaker(std::function<QString(const QString&)> titleOf);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
    // The width in pixels over which the entries can be scrolled sideways
    // (0: the entries' own width). Longer entries are cut off at it.
    int HorizontalExtent() const { return horizontalExtent_; }
    void setHorizontalExtent(int pixels);

    // Prefix search (letter case ignored) after `startAfter`, wrapping; -1 when none.
    int FindString(const QString& prefix, int startAfter = -1) const;
    // Exact search (letter case ignored) after `startAfter`, wrapping; -1 when none.
    int FindStringExact(const QString& text, int startAfter = -1) const;
    // The entry nearest a point of the viewport (the last entry below the
    // last one); -1 when the point lies outside the viewport or the list is empty.
    int ItemFromPoint(const QPoint& viewportPos) const;

    void selectAll() override;

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, double x, double y);
    void MouseUp(int button, int shift, double x, double y);
    void MouseMove(int button, int shift, double x, double y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    friend class VbListModel;
    void setCurrentRow(int row);  // moves the focus without touching the selection
    void selectOnly(int row);
    void selectRange(int from, int to, bool keepOthers);
    // Applies a user's move of the focus to `row` with the given modifiers.
    void userSelect(int row, Qt::KeyboardModifiers mods, bool toggleWithCtrl);
    void repaintRow(int row);
    VbListModel* model_;
    int anchor_ = -1;          // start of a Shift range
    bool internal_ = false;    // the focus is being moved by the list itself
    bool dragSelecting_ = false;
    int horizontalExtent_ = 0;
};

// VB error numbers of the tree's node collection.
constexpr int vbErrElementNotFound = 35601;
constexpr int vbErrKeyNotUnique = 35602;
constexpr int vbErrInvalidKey = 35603;

// A tree view whose nodes carry a key, a text and two picture numbers.
// Nodes are numbered from 1 in the order they were added.
class VbTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit VbTreeView(const QString& name, QWidget* parent = nullptr);

    // Adds a node below the node with key `parentKey` (top level when empty).
    // Returns 0 or the error number (key not unique, invalid key, parent not found).
    int AddNode(const QString& parentKey, const QString& key, const QString& text, int image, int selectedImage,
                QTreeWidgetItem** created = nullptr);
    void ClearNodes();
    int NodeCount() const;
    // 1-based node in creation order; nullptr when out of range.
    QTreeWidgetItem* Node(int index) const;
    QTreeWidgetItem* NodeByKey(const QString& key) const;
    static QString KeyOf(const QTreeWidgetItem* n);
    static QString TextOf(const QTreeWidgetItem* n) { return n ? n->text(0) : QString(); }
    static int ImageOf(const QTreeWidgetItem* n);
    static int SelectedImageOf(const QTreeWidgetItem* n);
    void setNodeText(QTreeWidgetItem* n, const QString& text);
    void setNodeImage(QTreeWidgetItem* n, int image);
    QTreeWidgetItem* SelectedNode() const { return currentItem(); }
    // Makes a node the selected one (raises NodeClick only when `raiseClick`).
    void SelectNode(QTreeWidgetItem* n, bool raiseClick = false);
    void RemoveNode(QTreeWidgetItem* n);
    // Index (1-based, creation order) of a node; 0 when not in the tree.
    int IndexOf(const QTreeWidgetItem* n) const;

    // Picture list the node picture numbers refer to (1-based).
    void setImages(const QList<QIcon>& icons) { images_ = icons; refreshIcons(); }

signals:
    void NodeClick(QTreeWidgetItem* node);

private:
    void refreshIcons();
    QList<QTreeWidgetItem*> order_;
    QList<QIcon> images_;
};

// A menu item: a caption ("-" for a separator), a check mark, enabled and
// visible states; a Click when chosen. An item with children is a sub-menu.
class VbMenu : public QObject {
    Q_OBJECT
public:
    VbMenu(const QString& name, const QString& caption, VbMenu* parent = nullptr);
    ~VbMenu() override;

    QString Name() const { return objectName(); }
    QString Caption() const { return caption_; }
    void setCaption(const QString& c);
    bool Checked() const { return action_->isChecked(); }
    void setChecked(bool on);
    // Enabled and Visible are independent (a hidden action reads as disabled in Qt).
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on)
    {
        enabled_ = on;
        action_->setEnabled(on);
    }
    bool Visible() const { return visible_; }
    void setVisible(bool on);

    QAction* action() const { return action_; }
    // The popup of a sub-menu (created when the first child is added).
    QMenu* popup() const { return menu_; }
    QMenu* ensurePopup();
    VbMenu* parentMenu() const { return parent_; }
    const QList<VbMenu*>& children() const { return children_; }

    // Shows the item's sub-menu at a screen position and waits until it closes.
    void PopupAt(const QPoint& globalPos);

signals:
    void Click();

private:
    QString caption_;
    VbMenu* parent_;
    QAction* action_;
    QMenu* menu_ = nullptr;
    QList<VbMenu*> children_;
    bool visible_ = true;
    bool enabled_ = true;
};

} // namespace platform
