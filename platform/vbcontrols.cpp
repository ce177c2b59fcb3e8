/*
 * Implements the classic-style controls on Qt widgets, plus the conversions they share: BGR values
 * and system colour indexes to palette colours, and mouse buttons and modifiers to the bit masks
 * the Mouse signals carry. VbLabel adds held captions, elision and a shrinking font, and VbTimer
 * runs its QTimer only while enabled with a positive interval. VbListBox keeps the selection in
 * its own model beside the entries and lets the view move only the focus. Every selecting path
 * goes through setSel, clearSel, selectOnly or selectRange, and internal_ marks focus moves made
 * from code. VbTreeView keeps its nodes in insertion order for 1-based indexes and key lookup, and
 * VbMenu builds menus from a tree of objects that each own one action.
 */
#include "platform/vbcontrols.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>
#include <vector>
#include <QMouseEvent>
#include <QScrollBar>

namespace platform {

// Colour values are BGR, with red in the low byte. Example: 0x0000FF gives red 255, green 0, blue
// 0, and 0xFF0000 gives blue. With the top bit set, the low byte picks a palette entry from the
// table below. An index of 25 or more falls back to the active window text colour.
QColor VbColor(long bgr)
{
    if (bgr & 0x80000000L) {
        // A system colour: &H800000nn names colour nn of the palette.
        struct Sys {
            QPalette::ColorGroup group;
            QPalette::ColorRole role;
        };
        static const Sys roles[25] = {
            {QPalette::Active, QPalette::Button},          // scroll bar
            {QPalette::Active, QPalette::Window},          // desktop
            {QPalette::Active, QPalette::Highlight},       // active caption
            {QPalette::Active, QPalette::Mid},             // inactive caption
            {QPalette::Active, QPalette::Window},          // menu
            {QPalette::Active, QPalette::Base},            // window
            {QPalette::Active, QPalette::Shadow},          // window frame
            {QPalette::Active, QPalette::WindowText},      // menu text
            {QPalette::Active, QPalette::Text},            // window text
            {QPalette::Active, QPalette::HighlightedText}, // caption text
            {QPalette::Active, QPalette::Window},          // active border
            {QPalette::Active, QPalette::Window},          // inactive border
            {QPalette::Active, QPalette::Mid},             // application workspace
            {QPalette::Active, QPalette::Highlight},       // highlight
            {QPalette::Active, QPalette::HighlightedText}, // highlight text
            {QPalette::Active, QPalette::Button},          // button face
            {QPalette::Active, QPalette::Dark},            // button shadow
            {QPalette::Disabled, QPalette::Text},          // grey text
            {QPalette::Active, QPalette::ButtonText},      // button text
            {QPalette::Disabled, QPalette::WindowText},    // inactive caption text
            {QPalette::Active, QPalette::Light},           // button highlight
            {QPalette::Active, QPalette::Shadow},          // 3D dark shadow
            {QPalette::Active, QPalette::Midlight},        // 3D light
            {QPalette::Active, QPalette::ToolTipText},     // tip text
            {QPalette::Active, QPalette::ToolTipBase},     // tip background
        };
        const long index = bgr & 0xFF;
        const Sys r = index < 25 ? roles[index] : Sys{QPalette::Active, QPalette::WindowText};
        return QGuiApplication::palette().color(r.group, r.role);
    }
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// The inverse of VbColor's plain case: a QColor back to BGR, with alpha dropped. A colour that
// came from a system index comes back as its plain value, not as the index.
long VbColorOf(const QColor& c)
{
    return static_cast<long>(c.red()) | (static_cast<long>(c.green()) << 8) | (static_cast<long>(c.blue()) << 16);
}

// Left gives 1, right 2 and middle 4; other buttons add nothing. A press or release passes the one
// button that changed, while a move passes every button held.
int VbButtonOf(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton) r |= 1;
    if (b & Qt::RightButton) r |= 2;
    if (b & Qt::MiddleButton) r |= 4;
    return r;
}

// Shift gives 1, Control 2 and Alt 4; other modifiers such as Meta are ignored.
int VbShiftOf(Qt::KeyboardModifiers m)
{
    int r = 0;
    if (m & Qt::ShiftModifier) r |= 1;
    if (m & Qt::ControlModifier) r |= 2;
    if (m & Qt::AltModifier) r |= 4;
    return r;
}

// ---------------------------------------------------------------- VbLabel

VbLabel::VbLabel(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    // Tracking lets MouseMove fire without a button held.
    setMouseTracking(true);
}

namespace {
// Ends a held caption at the user's next key or mouse press.
class CaptionHoldWatch : public QObject {
public:
    // Filters the events of the whole application, and as a child of the label it is destroyed
    // with the label.
    explicit CaptionHoldWatch(VbLabel* label) : QObject(label), label_(label) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        (void)watched;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchBegin:
            // Before the press is handled: what it starts shows its own status.
            label_->ReleaseCaption();
            break;
        default:
            break;
        }
        // Never consumes the event, so the press still goes on to its target.
        return false;
    }

private:
    VbLabel* label_;
};
} // namespace

// Holds the caption until the next press. A second call while held reuses the same watcher.
// Without a QApplication no watcher is made, and the caption stays held until ReleaseCaption is
// called.
void VbLabel::setHeldCaption(const QString& c)
{
    held_ = true;
    showCaption(c);
    if (!holdWatch_ && qApp) holdWatch_ = new CaptionHoldWatch(this);
}

void VbLabel::ReleaseCaption()
{
    held_ = false;
    // With no watcher this only clears the flag, so a second release does nothing more.
    if (!holdWatch_) return;
    qApp->removeEventFilter(holdWatch_);
    holdWatch_->deleteLater();  // it may be the caller
    holdWatch_ = nullptr;
}

// Keeps the BGR value and sets the text colour through the palette; a system colour is looked up
// once, at this call.
void VbLabel::setForeColor(long bgr)
{
    foreColor_ = bgr;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, VbColor(bgr));
    setPalette(p);
}

void VbLabel::setBackColor(long bgr)
{
    backColor_ = bgr;
    QPalette p = palette();
    p.setColor(QPalette::Window, VbColor(bgr));
    setPalette(p);
    // Without autofill, the Window colour set above would not be painted behind the text.
    setAutoFillBackground(true);
}

namespace {
// The room a label's one line of text has: its contents less the margin and indent.
QRect textRoom(const QLabel& l)
{
    QRect r = l.contentsRect().adjusted(l.margin(), l.margin(), -l.margin(), -l.margin());
    const int indent = l.indent() > 0 ? l.indent() : 0;
    const Qt::Alignment a = QStyle::visualAlignment(l.layoutDirection(), l.alignment());
    // The indent applies on the side the text is aligned to, after mirroring for right-to-left
    // layouts; centred text gets none.
    if (a & Qt::AlignLeft) r.setLeft(r.left() + indent);
    else if (a & Qt::AlignRight) r.setRight(r.right() - indent);
    return r;
}
} // namespace

QString VbLabel::ShownText() const
{
    const QString whole = text();
    // Rich text, word wrap, several lines or a pixmap are shown whole, as QLabel draws them; only
    // a single line of plain text is elided.
    const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(whole));
    if (elide_ == Qt::ElideNone || wordWrap() || rich || whole.contains(u'\n') || !pixmap().isNull()) return whole;
    // Example: with ElideRight and 80 pixels of room, a longer text is cut to what fits, with an
    // ellipsis at the end.
    return fontMetrics().elidedText(whole, elide_, textRoom(*this).width());
}

void VbLabel::setShrinkToFit(bool on)
{
    // The full-size font is saved only when shrinking goes from off to on, so turning it on twice
    // does not save an already shrunk font.
    if (on && !shrinkToFit_) fullFont_ = font();
    shrinkToFit_ = on;
    if (on) fitFont();
    else setFont(fullFont_);
}

void VbLabel::fitFont()
{
    constexpr double kSmallest = 6.0;
    constexpr double kStep = 0.5;
    QFont f = fullFont_;
    const int room = contentsRect().width();
    // Steps down by half a point until the text fits the contents width or the size reaches 6
    // points. Example: a 9-point font with text too wide at every size ends at 6 points after six
    // steps. Each pass starts from fullFont_, so widening the label lets the font grow back.
    while (f.pointSizeF() > kSmallest && QFontMetrics(f).horizontalAdvance(text()) > room)
        f.setPointSizeF(f.pointSizeF() - kStep);
    if (f != font()) setFont(f);
}

void VbLabel::resizeEvent(QResizeEvent* e)
{
    QLabel::resizeEvent(e);
    if (shrinkToFit_) fitFont();
}

void VbLabel::paintEvent(QPaintEvent* e)
{
    const QString shown = ShownText();
    // When nothing is elided, QLabel paints as usual. Otherwise the frame and the shortened text
    // are drawn here, in the same room that ShownText measured against.
    if (shown == text()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    drawFrame(&p);
    style()->drawItemText(&p, textRoom(*this), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

void VbLabel::mousePressEvent(QMouseEvent* e)
{
    // Any button arms the press, but only a left-button release inside the label raises Click.
    pressed_ = true;
    emit MouseDown(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void VbLabel::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
    // Example: press inside, drag out and release. MouseUp still fires but Click does not, and
    // pressed_ is cleared either way.
    const bool inside = rect().contains(e->position().toPoint());
    if (pressed_ && inside && e->button() == Qt::LeftButton) {
        pressed_ = false;
        emit Click();
    }
    pressed_ = false;
}

void VbLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) emit DblClick();
}

void VbLabel::mouseMoveEvent(QMouseEvent* e)
{
    emit MouseMove(VbButtonOf(e->buttons()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

// ---------------------------------------------------------------- VbTimer

VbTimer::VbTimer(const QString& name, int intervalMs, QObject* parent) : QObject(parent), interval_(intervalMs)
{
    setObjectName(name);
    connect(&timer_, &QTimer::timeout, this, &VbTimer::Timer);
}

void VbTimer::setInterval(int ms)
{
    interval_ = ms;
    // Stops first, so a new interval counts from now. An interval of 0 or less leaves the timer
    // stopped.
    timer_.stop();
    apply();
}

void VbTimer::setEnabled(bool on)
{
    // Setting the same state again returns early, so enabling a running timer does not restart its
    // count.
    if (on == enabled_) return;
    enabled_ = on;
    timer_.stop();
    apply();
}

void VbTimer::apply()
{
    if (enabled_ && interval_ > 0) timer_.start(interval_);
}

// ---------------------------------------------------------------- VbListBox

namespace {
// The role under which the model reports its own selection flag to the delegate.
constexpr int kSelectedRole = Qt::UserRole + 40;

// Paints an entry as selected by the list's own selection state.
class ListSelectionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        // The view's selection model never holds a selection here, so the state is replaced by the
        // model's flag, both set and cleared.
        if (index.data(kSelectedRole).toBool()) o->state |= QStyle::State_Selected;
        else o->state &= ~QStyle::State_Selected;
    }
public:
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Every entry is as wide as the list's horizontal extent, when one is set.
        if (const auto* list = qobject_cast<const VbListBox*>(parent()))
            s.setWidth(std::max(s.width(), list->HorizontalExtent()));
        return s;
    }
};
} // namespace

// The entries and their selection flags, index for index.
class VbListModel : public QAbstractListModel {
public:
    explicit VbListModel(QObject* parent) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(items.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= items.size()) return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return text(index.row());
        case kSelectedRole:
            // sel holds one char per entry and stays in step with items through insert, append,
            // remove and clear.
            return sel[static_cast<size_t>(index.row())] != 0;
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
    }

    void insert(int at, const QString& text)
    {
        // Every change of the entries sits between the begin and end calls, so the view learns of
        // it, and bumps edits, which ContentVersion reports. titles and made have entries only
        // while a title maker is set.
        beginInsertRows(QModelIndex(), at, at);
        items.insert(at, text);
        ++edits;
        sel.insert(sel.begin() + at, 0);
        if (titleOf) {
            titles.insert(at, QString());
            made.insert(made.begin() + at, 0);
        }
        endInsertRows();
    }
    void append(const QStringList& texts)
    {
        if (texts.isEmpty()) return;
        const int first = static_cast<int>(items.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
        items.append(texts);
        ++edits;
        // New entries start unselected.
        sel.resize(static_cast<size_t>(items.size()), 0);
        if (titleOf) {
            titles.resize(items.size());
            made.resize(static_cast<size_t>(items.size()), 0);
        }
        endInsertRows();
    }
    void remove(int at)
    {
        beginRemoveRows(QModelIndex(), at, at);
        items.removeAt(at);
        ++edits;
        // The removed entry's flag comes off selCount before it is erased, so selCount keeps equal
        // to the number of set flags.
        if (sel[static_cast<size_t>(at)]) --selCount;
        sel.erase(sel.begin() + at);
        if (titleOf) {
            titles.removeAt(at);
            made.erase(made.begin() + at);
        }
        endRemoveRows();
    }
    void clear()
    {
        beginResetModel();
        items.clear();
        ++edits;
        sel.clear();
        titles.clear();
        made.clear();
        selCount = 0;
        endResetModel();
    }
    void setText(int row, const QString& text)
    {
        items[row] = text;
        ++edits;
        // A changed entry's title is made again the next time it is read.
        if (titleOf) made[static_cast<size_t>(row)] = 0;
        const QModelIndex i = index(row);
        emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
    }
    // True when the flag changed.
    bool setSel(int row, bool on)
    {
        char& f = sel[static_cast<size_t>(row)];
        // Returns false when the flag already has that value, so selCount and changes move only on
        // a real change, and callers repaint only then.
        if ((f != 0) == on) return false;
        f = on ? 1 : 0;
        selCount += on ? 1 : -1;
        ++changes;
        return true;
    }
    bool clearSel()
    {
        if (selCount == 0) return false;
        std::fill(sel.begin(), sel.end(), 0);
        selCount = 0;
        ++changes;
        return true;
    }

    void setTitleOf(std::function<QString(const QString&)> f)
    {
        // Replacing the maker throws away every title made so far. With a null maker the title
        // vectors stay empty, and text() returns the entries as they are.
        beginResetModel();
        titleOf = std::move(f);
        titles.clear();
        made.clear();
        if (titleOf) {
            titles.resize(items.size());
            made.assign(static_cast<size_t>(items.size()), 0);
        }
        endResetModel();
    }
    // The text shown and read at a row: the entry itself, or its title.
    QString text(int row) const
    {
        if (!titleOf) return items[row];
        // Titles are made lazily, even for const callers, which is why titles and made are
        // mutable; only entries that are painted, read or searched get a title made.
        char& m = made[static_cast<size_t>(row)];
        if (!m) {
            titles[row] = titleOf(items[row]);
            m = 1;
        }
        return titles[row];
    }
    QStringList texts() const
    {
        if (!titleOf) return items;
        QStringList all;
        all.reserve(items.size());
        for (int i = 0; i < items.size(); ++i) all << text(i);
        return all;
    }

    QStringList items;
    std::vector<char> sel;
    // A list of titles holds its entries and makes each one's title the first
    // time it is shown, read or searched (made[i] tells which are made).
    std::function<QString(const QString&)> titleOf;
    mutable QStringList titles;
    mutable std::vector<char> made;
    int selCount = 0;
    quint64 changes = 0;  // counts changes of the selection
    quint64 edits = 0;    // counts changes of the entries
};

// The view's own selection is never used: the delegate paints from the model's flags, and
// selectionCommand returns NoUpdate. The selection mode only decides how userSelect treats clicks
// and keys.
VbListBox::VbListBox(const QString& name, QWidget* parent) : QListView(parent), model_(new VbListModel(this))
{
    setObjectName(name);
    setModel(model_);
    setItemDelegate(new ListSelectionDelegate(this));
    // Every row is sized like the first, so a large list lays out without measuring, or making a
    // title for, each entry.
    setUniformItemSizes(true);
    setMouseTracking(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

VbListBox::~VbListBox() = default;

void VbListBox::setHorizontalExtent(int pixels)
{
    horizontalExtent_ = std::max(0, pixels);
    // The entries' size is measured again for the new width; the focus entry stays.
    const int focus = ListIndex();
    // reset() drops the current index along with the measured sizes, so the focus is set back
    // afterwards without selecting anything.
    reset();
    setCurrentRow(focus);
}

int VbListBox::ListCount() const { return static_cast<int>(model_->items.size()); }

quint64 VbListBox::ContentVersion() const { return model_->edits; }

void VbListBox::AddItem(const QString& text, int index)
{
    // internal_ stays true until the scope ends, so focus moves caused by the model change are not
    // taken as the user's and raise no Click.
    const QScopedValueRollback<bool> quiet(internal_, true);
    // An index out of range appends the entry.
    if (index < 0 || index >= ListCount()) model_->insert(ListCount(), text);
    else model_->insert(index, text);
}

void VbListBox::AddItems(const QStringList& texts)
{
    const QScopedValueRollback<bool> quiet(internal_, true);
    model_->append(texts);
}

void VbListBox::RemoveItem(int index)
{
    if (index < 0 || index >= ListCount()) return;
    const QScopedValueRollback<bool> quiet(internal_, true);
    // A single-selection list loses its selection with the selected entry.
    const bool wasCurrent = index == ListIndex();
    model_->remove(index);
    // anchor_ follows the entries: it moves up one when an entry above it is removed, and is
    // forgotten when its own entry is removed.
    if (anchor_ > index) --anchor_;
    else if (anchor_ == index) anchor_ = -1;
    if (wasCurrent && selectionMode() == QAbstractItemView::SingleSelection) setCurrentRow(-1);
}

QString VbListBox::List(int index) const
{
    return (index >= 0 && index < ListCount()) ? model_->text(index) : QString();
}

void VbListBox::setList(int index, const QString& text)
{
    if (index >= 0 && index < ListCount()) model_->setText(index, text);
}

int VbListBox::ListIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Moves only the focus entry. NoUpdate keeps the view's selection model empty, and internal_ keeps
// currentChanged from selecting or raising Click. Row -1 clears the focus.
void VbListBox::setCurrentRow(int row)
{
    const QScopedValueRollback<bool> quiet(internal_, true);
    selectionModel()->setCurrentIndex(row >= 0 ? model_->index(row) : QModelIndex(), QItemSelectionModel::NoUpdate);
}

// Example: setListIndex(-1) clears the focus, the selection and the anchor. setListIndex(3) in a
// single-selection list focuses entry 3 and selects it alone; in a multi-selection list it only
// moves the focus. Every call that passes the range check raises Click.
void VbListBox::setListIndex(int index)
{
    if (index < -1 || index >= ListCount()) return;
    if (index < 0) {
        setCurrentRow(-1);
        ClearSelection();
        anchor_ = -1;
    } else {
        setCurrentRow(index);
        if (selectionMode() == QAbstractItemView::SingleSelection) selectOnly(index);
        anchor_ = index;
    }
    emit Click();
}

bool VbListBox::Selected(int index) const
{
    return index >= 0 && index < ListCount() && model_->sel[static_cast<size_t>(index)] != 0;
}

void VbListBox::setSelected(int index, bool on)
{
    if (index < 0 || index >= ListCount()) return;
    if (selectionMode() == QAbstractItemView::SingleSelection) {
        // One entry at most: the selected one is the one with the focus.
        if (on) {
            selectOnly(index);
            setCurrentRow(index);
        } else if (model_->setSel(index, false)) {
            repaintRow(index);
        }
        return;
    }
    if (model_->setSel(index, on)) repaintRow(index);
}

int VbListBox::SelCount() const { return model_->selCount; }

void VbListBox::ClearSelection()
{
    if (model_->clearSel()) viewport()->update();
}

// Only the multi-selection modes can select all. A list that is already fully selected is left
// alone, so changes does not move.
void VbListBox::selectAll()
{
    if (selectionMode() != QAbstractItemView::MultiSelection && selectionMode() != QAbstractItemView::ExtendedSelection)
        return;
    if (model_->selCount == ListCount()) return;
    std::fill(model_->sel.begin(), model_->sel.end(), 1);
    model_->selCount = ListCount();
    ++model_->changes;
    viewport()->update();
}

// When any other entry is selected, the whole viewport repaints; when only this row changes, only
// its rectangle repaints. Example: with entries 2 and 5 selected, selectOnly(5) finds selCount 2,
// which is more than 1, so it clears both and sets 5 again.
void VbListBox::selectOnly(int row)
{
    const bool was = Selected(row);
    if (model_->selCount > (was ? 1 : 0)) {
        model_->clearSel();
        model_->setSel(row, true);
        viewport()->update();
    } else if (model_->setSel(row, true)) {
        repaintRow(row);
    }
}

void VbListBox::selectRange(int from, int to, bool keepOthers)
{
    // The ends are ordered and clipped to the list. Example: from 7 to 2 in a list of 5 selects
    // entries 2 to 4.
    if (from > to) std::swap(from, to);
    from = std::max(from, 0);
    to = std::min(to, ListCount() - 1);
    if (!keepOthers) model_->clearSel();
    for (int i = from; i <= to; ++i) model_->setSel(i, true);
    viewport()->update();
}

void VbListBox::repaintRow(int row)
{
    // A hidden list or one with updates off is not repainted, and neither is a row scrolled out of
    // sight.
    if (!isVisible() || !updatesEnabled()) return;
    const QRect r = visualRect(model_->index(row));
    if (r.intersects(viewport()->rect())) viewport()->update(r);
}

void VbListBox::Clear()
{
    const QScopedValueRollback<bool> quiet(internal_, true);
    model_->clear();
    anchor_ = -1;
}

int VbListBox::TopIndex() const
{
    // The entry under the view's top-left corner; an empty list, or empty space there, reports 0.
    const QModelIndex i = indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

void VbListBox::setTopIndex(int index)
{
    if (index >= 0 && index < ListCount()) scrollTo(model_->index(index), QAbstractItemView::PositionAtTop);
}

void VbListBox::ScrollToIndex(int index)
{
    if (index >= 0 && index < ListCount()) scrollTo(model_->index(index));
}

QStringList VbListBox::Items() const { return model_->texts(); }

void VbListBox::setTitleMaker(std::function<QString(const QString&)> titleOf)
{
    model_->setTitleOf(std::move(titleOf));
}

// Searches in a circle, starting after startAfter and wrapping to the start; a startAfter outside
// -1..n-1 starts from the first entry. Example: with 5 entries, startAfter 3 looks at 4, 0, 1, 2,
// 3. Titles are compared when a title maker is set, without regard to case.
int VbListBox::FindString(const QString& prefix, int startAfter) const
{
    const int n = ListCount();
    if (n == 0) return -1;
    const int start = (startAfter < -1 || startAfter >= n) ? -1 : startAfter;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        if (model_->text(i).startsWith(prefix, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

int VbListBox::FindStringExact(const QString& text, int startAfter) const
{
    const int n = ListCount();
    if (n == 0) return -1;
    const int start = (startAfter < -1 || startAfter >= n) ? -1 : startAfter;
    for (int k = 1; k <= n; ++k) {
        const int i = (start + k) % n;
        const QString t = model_->text(i);
        // Checking equal length first rejects most entries before the case-insensitive compare.
        if (t.size() == text.size() && t.compare(text, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

// A point in the viewport beside an entry's text still finds that row through the probe at x = 0.
// A point below the last entry reports the last entry. A point outside the viewport, or any point
// in an empty list, reports -1.
int VbListBox::ItemFromPoint(const QPoint& p) const
{
    if (ListCount() == 0 || !viewport()->rect().contains(p)) return -1;
    QModelIndex i = indexAt(p);
    if (!i.isValid()) i = indexAt(QPoint(0, p.y()));
    return i.isValid() ? i.row() : ListCount() - 1;
}

QItemSelectionModel::SelectionFlags VbListBox::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // The view only moves the focus; the list keeps the selection itself.
    (void)index;
    (void)event;
    return QItemSelectionModel::NoUpdate;
}

// Applies one user action to the selection by mode. Single selects the row alone. Multi toggles
// the row only on a click (toggleWithCtrl true), not on a key move. Extended extends from the
// anchor with Shift (keeping the others with Ctrl), toggles with Ctrl on a click, leaves the
// selection on Ctrl with a key, and otherwise selects the row alone. Every case except the Shift
// extend makes the row the new anchor.
void VbListBox::userSelect(int row, Qt::KeyboardModifiers mods, bool toggleWithCtrl)
{
    switch (selectionMode()) {
    case QAbstractItemView::SingleSelection:
        selectOnly(row);
        break;
    case QAbstractItemView::MultiSelection:
        if (toggleWithCtrl) {
            if (model_->setSel(row, !Selected(row))) repaintRow(row);
        }
        break;
    case QAbstractItemView::ExtendedSelection:
        if ((mods & Qt::ShiftModifier) && anchor_ >= 0) {
            selectRange(anchor_, row, (mods & Qt::ControlModifier) != 0);
            return;  // the anchor stays
        }
        if (mods & Qt::ControlModifier) {
            if (toggleWithCtrl && model_->setSel(row, !Selected(row))) repaintRow(row);
        } else {
            selectOnly(row);
        }
        break;
    default:
        break;
    }
    anchor_ = row;
}

void VbListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // Focus moves from code arrive with internal_ set, and a move to no entry does nothing.
    if (internal_ || !current.isValid()) return;
    // The user moved the focus with the keyboard (or typed a prefix).
    userSelect(current.row(), QGuiApplication::keyboardModifiers(), false);
    // Click comes on every move of the focus by the user, even one that changed no flag, such as
    // Ctrl with an arrow key in extended mode.
    emit Click();
}

void VbListBox::mousePressEvent(QMouseEvent* e)
{
    // The view's own press handling is never called, so the focus is taken here.
    setFocus(Qt::MouseFocusReason);
    const int row = [&] {
        const QModelIndex i = indexAt(e->position().toPoint());
        return i.isValid() ? i.row() : -1;
    }();
    // Only the left button selects; the right button leaves the selection for a menu.
    if (e->button() == Qt::LeftButton && row >= 0) {
        const int oldCurrent = ListIndex();
        // Click comes only when the press moved the focus or changed a flag. A second click on the
        // already selected entry of a single-selection list raises none.
        const quint64 changes = model_->changes;
        setCurrentRow(row);
        userSelect(row, e->modifiers(), true);
        // Dragging selects only in extended mode, and it extends from the anchor as this press
        // left it.
        dragSelecting_ = selectionMode() == QAbstractItemView::ExtendedSelection;
        if (oldCurrent != row || changes != model_->changes) emit Click();
    }
    emit MouseDown(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void VbListBox::mouseReleaseEvent(QMouseEvent* e)
{
    dragSelecting_ = false;
    emit MouseUp(VbButtonOf(e->button()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void VbListBox::mouseMoveEvent(QMouseEvent* e)
{
    if (dragSelecting_ && (e->buttons() & Qt::LeftButton) && anchor_ >= 0) {
        // Dragging with the left button extends the selection from where it started.
        const QPoint p = e->position().toPoint();
        // The pointer's height is clamped into the viewport, so a drag below the list reaches the
        // entry at the bottom edge. Above the top, the drag takes the entry before the first
        // visible one, so the list scrolls up one row per move.
        int row = ItemFromPoint(QPoint(0, std::clamp(p.y(), 0, viewport()->height() - 1)));
        if (p.y() < 0) row = std::max(0, indexAt(QPoint(0, 0)).row() - 1);
        if (row >= 0 && row != ListIndex()) {
            // The drag keeps the press's anchor, so moving back shrinks the range. Example: from
            // anchor 3, dragging to 6 selects 3 to 6; going back to 4 selects 3 to 4, unless Ctrl
            // keeps the earlier entries.
            const int anchor = anchor_;
            setCurrentRow(row);
            ScrollToIndex(row);
            selectRange(anchor, row, (e->modifiers() & Qt::ControlModifier) != 0);
            anchor_ = anchor;
            emit Click();
        }
    }
    emit MouseMove(VbButtonOf(e->buttons()), VbShiftOf(e->modifiers()), e->position().x(), e->position().y());
}

void VbListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Only a double click on an entry raises DblClick; empty space below the entries does not.
    if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid()) emit DblClick();
}

void VbListBox::keyPressEvent(QKeyEvent* e)
{
    // Space toggles the focus entry in a multi-selection list, and with Ctrl in an extended one.
    // Every other key goes to the view, whose focus moves arrive in currentChanged.
    if (e->key() == Qt::Key_Space && ListIndex() >= 0 &&
        (selectionMode() == QAbstractItemView::MultiSelection ||
         (selectionMode() == QAbstractItemView::ExtendedSelection && (e->modifiers() & Qt::ControlModifier)))) {
        const int row = ListIndex();
        if (model_->setSel(row, !Selected(row))) repaintRow(row);
        anchor_ = row;
        emit Click();
        return;
    }
    QListView::keyPressEvent(e);
}

void VbListBox::focusInEvent(QFocusEvent* e)
{
    // Taking the focus chooses nothing: the view would make its first entry
    // the current one, which here selects it and raises Click.
    const bool hadCurrent = currentIndex().isValid();
    {
        const QScopedValueRollback<bool> quiet(internal_, true);
        QListView::focusInEvent(e);
    }
    // Undoes only a focus entry the view made itself; one that existed before stays.
    if (!hadCurrent && currentIndex().isValid()) setCurrentRow(-1);
}

bool VbListBox::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        // The list's own tip, wherever the pointer is.
        auto* he = static_cast<QHelpEvent*>(e);
        // The list's single tip replaces any per-entry tips the view would look up; an empty tip
        // hides any tip that is showing. The event is always consumed.
        if (toolTip().isEmpty()) QToolTip::hideText();
        else QToolTip::showText(he->globalPos(), toolTip(), viewport());
        return true;
    }
    return QListView::viewportEvent(e);
}

// ---------------------------------------------------------------- VbTreeView

namespace {
// Per-node data kept in the item's first column: the key, and the 1-based image numbers for normal
// and for current.
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr int SelImageRole = Qt::UserRole + 3;

// A key that parses as a number after trimming is refused by AddNode. Example: " 12 " and "1e3"
// read as numbers, "a12" does not.
bool readsAsNumber(const QString& key)
{
    bool ok = false;
    key.trimmed().toDouble(&ok);
    return ok;
}
} // namespace

VbTreeView::VbTreeView(const QString& name, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(name);
    setHeaderHidden(true);
    setColumnCount(1);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it, int) { emit NodeClick(it); });
    // The current node shows its selected image, so the icons are redone whenever the current node
    // changes.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem*) { refreshIcons(); });
}

// The checks run in order: a numeric key, then a duplicate key, then a missing parent; each
// returns its error code with nothing added. An empty key skips both key checks, so many nodes may
// share it. A null parentKey adds at the top level, while an empty non-null one is looked up like
// any other key.
int VbTreeView::AddNode(const QString& parentKey, const QString& key, const QString& text, int image, int selectedImage,
                        QTreeWidgetItem** created)
{
    if (created) *created = nullptr;
    if (!key.isEmpty() && readsAsNumber(key)) return vbErrInvalidKey;
    if (!key.isEmpty() && NodeByKey(key)) return vbErrKeyNotUnique;
    QTreeWidgetItem* parent = nullptr;
    if (!parentKey.isNull()) {
        parent = NodeByKey(parentKey);
        if (!parent) return vbErrElementNotFound;
    }
    auto* n = new QTreeWidgetItem();
    n->setText(0, text);
    n->setData(0, KeyRole, key);
    n->setData(0, ImageRole, image);
    n->setData(0, SelImageRole, selectedImage);
    if (parent) parent->addChild(n);
    else addTopLevelItem(n);
    // order_ holds every node in the order added, at any depth; Node, NodeByKey, IndexOf and
    // refreshIcons all read it.
    order_ << n;
    refreshIcons();
    if (created) *created = n;
    return 0;
}

void VbTreeView::ClearNodes()
{
    // order_ is emptied before the items are deleted, so it never points at a deleted node.
    order_.clear();
    clear();
}

int VbTreeView::NodeCount() const { return static_cast<int>(order_.size()); }

QTreeWidgetItem* VbTreeView::Node(int index) const
{
    // Node indexes are 1-based: Node(1) is the first node added, and 0 or an index past the count
    // gives null.
    return (index >= 1 && index <= order_.size()) ? order_[index - 1] : nullptr;
}

QTreeWidgetItem* VbTreeView::NodeByKey(const QString& key) const
{
    // A linear search in insertion order; the first node with the key wins.
    for (QTreeWidgetItem* n : order_)
        if (n->data(0, KeyRole).toString() == key) return n;
    return nullptr;
}

QString VbTreeView::KeyOf(const QTreeWidgetItem* n) { return n ? n->data(0, KeyRole).toString() : QString(); }
int VbTreeView::ImageOf(const QTreeWidgetItem* n) { return n ? n->data(0, ImageRole).toInt() : 0; }
int VbTreeView::SelectedImageOf(const QTreeWidgetItem* n) { return n ? n->data(0, SelImageRole).toInt() : 0; }

void VbTreeView::setNodeText(QTreeWidgetItem* n, const QString& text)
{
    if (n) n->setText(0, text);
}

void VbTreeView::setNodeImage(QTreeWidgetItem* n, int image)
{
    if (!n) return;
    n->setData(0, ImageRole, image);
    refreshIcons();
}

void VbTreeView::SelectNode(QTreeWidgetItem* n, bool raiseClick)
{
    setCurrentItem(n);
    // A null node clears the current node and raises nothing.
    if (n) n->setSelected(true);
    if (raiseClick && n) emit NodeClick(n);
}

void VbTreeView::RemoveNode(QTreeWidgetItem* n)
{
    if (!n) return;
    // Forget the node and everything below it.
    QList<QTreeWidgetItem*> stack{n};
    while (!stack.isEmpty()) {
        QTreeWidgetItem* x = stack.takeLast();
        order_.removeAll(x);
        for (int i = 0; i < x->childCount(); ++i) stack << x->child(i);
    }
    delete n;
}

int VbTreeView::IndexOf(const QTreeWidgetItem* n) const
{
    const qsizetype i = order_.indexOf(const_cast<QTreeWidgetItem*>(n));
    // 0 means the item is not a node of this tree; other values are 1-based, like Node.
    return i < 0 ? 0 : static_cast<int>(i) + 1;
}

void VbTreeView::refreshIcons()
{
    // With no image list set, the icons are left as they are.
    if (images_.isEmpty()) return;
    QTreeWidgetItem* cur = currentItem();
    for (QTreeWidgetItem* n : order_) {
        const int pic = (n == cur) ? SelectedImageOf(n) : ImageOf(n);
        // Image numbers are 1-based into images_; 0, or a number past the end, shows no icon.
        n->setIcon(0, (pic >= 1 && pic <= images_.size()) ? images_[pic - 1] : QIcon());
    }
}

// ---------------------------------------------------------------- VbMenu

VbMenu::VbMenu(const QString& name, const QString& caption, VbMenu* parent)
    : QObject(parent), parent_(parent), action_(new QAction(this))
{
    setObjectName(name);
    setCaption(caption);
    connect(action_, &QAction::triggered, this, [this] {
        // A checked item keeps the state the program gives it: the click handler
        // decides, so undo the automatic toggle.
        if (action_->isCheckable()) action_->setChecked(!action_->isChecked());
        emit Click();
    });
    if (parent) {
        parent->children_ << this;
        // The parent's first child creates the parent's popup, which turns the parent's action
        // into a submenu.
        parent->ensurePopup()->addAction(action_);
    }
}

VbMenu::~VbMenu()
{
    // Children are destroyed after this body (as QObject children): let them
    // know their parent is gone.
    for (VbMenu* c : children_) c->parent_ = nullptr;
    // Unlinks from a parent that is still alive, which is the case when this item is deleted on
    // its own rather than with its parent.
    if (parent_) parent_->children_.removeAll(this);
    // The popup is made without a QObject parent, so it is deleted here by hand.
    delete menu_;
}

void VbMenu::setCaption(const QString& c)
{
    caption_ = c;
    // A separator is a plain line: with a text it would be drawn as a
    // heading showing that text.
    const bool separator = c == QLatin1String("-");
    action_->setSeparator(separator);
    action_->setText(separator ? QString() : c);
    if (menu_) menu_->setTitle(c);
}

void VbMenu::setChecked(bool on)
{
    // The first setChecked makes the item checkable. From then on a click keeps the state, and
    // only the program changes it.
    action_->setCheckable(true);
    action_->setChecked(on);
}

void VbMenu::setVisible(bool on)
{
    visible_ = on;
    action_->setVisible(on);
}

QMenu* VbMenu::ensurePopup()
{
    if (!menu_) {
        menu_ = new QMenu(caption_);
        menu_->setObjectName(objectName() + QStringLiteral("_popup"));
        action_->setMenu(menu_);
    }
    return menu_;
}

void VbMenu::PopupAt(const QPoint& globalPos)
{
    // Only an item with children has a popup; for any other item this does nothing. exec blocks
    // until the menu closes.
    if (menu_) menu_->exec(globalPos);
}

} // namespace platform
