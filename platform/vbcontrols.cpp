#include "platform/vbcontrols.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace platform {

QColor VbColor(long bgr)
{
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

long VbColorOf(const QColor& c)
{
    return static_cast<long>(c.red()) | (static_cast<long>(c.green()) << 8) | (static_cast<long>(c.blue()) << 16);
}

namespace {
int vbButton(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton) r |= 1;
    if (b & Qt::RightButton) r |= 2;
    if (b & Qt::MiddleButton) r |= 4;
    return r;
}
int vbButton(Qt::MouseButton b) { return vbButton(Qt::MouseButtons(b)); }
int vbShift(Qt::KeyboardModifiers m)
{
    int r = 0;
    if (m & Qt::ShiftModifier) r |= 1;
    if (m & Qt::ControlModifier) r |= 2;
    if (m & Qt::AltModifier) r |= 4;
    return r;
}
} // namespace

int VbButtonOf(Qt::MouseButtons b) { return vbButton(b); }
int VbShiftOf(Qt::KeyboardModifiers m) { return vbShift(m); }

// ---------------------------------------------------------------- VbLabel

VbLabel::VbLabel(const QString& name, QWidget* parent) : QLabel(parent)
{
    setObjectName(name);
    setMouseTracking(true);
}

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
    setAutoFillBackground(true);
}

void VbLabel::mousePressEvent(QMouseEvent* e)
{
    pressed_ = true;
    emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void VbLabel::mouseReleaseEvent(QMouseEvent* e)
{
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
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
    emit MouseMove(vbButton(e->buttons()), vbShift(e->modifiers()), e->position().x(), e->position().y());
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
    timer_.stop();
    apply();
}

void VbTimer::setEnabled(bool on)
{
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

VbListBox::VbListBox(const QString& name, QWidget* parent) : QListWidget(parent)
{
    setObjectName(name);
    setUniformItemSizes(true);
    setMouseTracking(true);
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        if (!settingIndex_) emit Click();
    });
}

void VbListBox::AddItem(const QString& text, int index)
{
    if (index < 0 || index >= count()) addItem(text);
    else insertItem(index, text);
}

void VbListBox::AddItems(const QStringList& texts) { addItems(texts); }

void VbListBox::RemoveItem(int index)
{
    if (index < 0 || index >= count()) return;
    delete takeItem(index);
}

QString VbListBox::List(int index) const
{
    const QListWidgetItem* it = (index >= 0 && index < count()) ? item(index) : nullptr;
    return it ? it->text() : QString();
}

void VbListBox::setList(int index, const QString& text)
{
    if (QListWidgetItem* it = (index >= 0 && index < count()) ? item(index) : nullptr) it->setText(text);
}

int VbListBox::ListIndex() const { return currentRow(); }

void VbListBox::setListIndex(int index)
{
    if (index < -1 || index >= count()) return;
    settingIndex_ = true;
    if (index < 0) {
        setCurrentRow(-1);
        clearSelection();
    } else {
        setCurrentRow(index);
        if (selectionMode() != QAbstractItemView::SingleSelection) item(index)->setSelected(true);
    }
    settingIndex_ = false;
    emit Click();
}

bool VbListBox::Selected(int index) const
{
    const QListWidgetItem* it = (index >= 0 && index < count()) ? item(index) : nullptr;
    return it && it->isSelected();
}

void VbListBox::setSelected(int index, bool on)
{
    if (QListWidgetItem* it = (index >= 0 && index < count()) ? item(index) : nullptr) it->setSelected(on);
}

int VbListBox::SelCount() const { return static_cast<int>(selectedItems().size()); }

void VbListBox::Clear()
{
    settingIndex_ = true;
    clear();
    settingIndex_ = false;
}

int VbListBox::TopIndex() const
{
    const QModelIndex i = indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}

void VbListBox::setTopIndex(int index)
{
    if (QListWidgetItem* it = (index >= 0 && index < count()) ? item(index) : nullptr)
        scrollToItem(it, QAbstractItemView::PositionAtTop);
}

QStringList VbListBox::Items() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i) out << item(i)->text();
    return out;
}

int VbListBox::FindString(const QString& prefix, int startAfter) const
{
    const int n = count();
    for (int k = 1; k <= n; ++k) {
        const int i = (startAfter + k) % n;
        if (i < 0) continue;
        if (item(i)->text().startsWith(prefix, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

int VbListBox::FindStringExact(const QString& text, int startAfter) const
{
    const int n = count();
    for (int k = 1; k <= n; ++k) {
        const int i = (startAfter + k) % n;
        if (i < 0) continue;
        if (item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int VbListBox::ItemFromPoint(const QPoint& p) const
{
    const QModelIndex i = indexAt(p);
    return i.isValid() ? i.row() : -1;
}

void VbListBox::mousePressEvent(QMouseEvent* e)
{
    QListWidget::mousePressEvent(e);
    emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void VbListBox::mouseReleaseEvent(QMouseEvent* e)
{
    QListWidget::mouseReleaseEvent(e);
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void VbListBox::mouseMoveEvent(QMouseEvent* e)
{
    QListWidget::mouseMoveEvent(e);
    emit MouseMove(vbButton(e->buttons()), vbShift(e->modifiers()), e->position().x(), e->position().y());
}

void VbListBox::mouseDoubleClickEvent(QMouseEvent* e)
{
    QListWidget::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid()) emit DblClick();
}

void VbListBox::keyPressEvent(QKeyEvent* e)
{
    QListWidget::keyPressEvent(e);
}

// ---------------------------------------------------------------- VbTreeView

namespace {
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr int SelImageRole = Qt::UserRole + 3;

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
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem*, QTreeWidgetItem*) { refreshIcons(); });
}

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
    order_ << n;
    refreshIcons();
    if (created) *created = n;
    return 0;
}

void VbTreeView::ClearNodes()
{
    order_.clear();
    clear();
}

int VbTreeView::NodeCount() const { return static_cast<int>(order_.size()); }

QTreeWidgetItem* VbTreeView::Node(int index) const
{
    return (index >= 1 && index <= order_.size()) ? order_[index - 1] : nullptr;
}

QTreeWidgetItem* VbTreeView::NodeByKey(const QString& key) const
{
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

void VbTreeView::SelectNode(QTreeWidgetItem* n, bool raiseClick)
{
    setCurrentItem(n);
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
    return i < 0 ? 0 : static_cast<int>(i) + 1;
}

void VbTreeView::refreshIcons()
{
    if (images_.isEmpty()) return;
    QTreeWidgetItem* cur = currentItem();
    for (QTreeWidgetItem* n : order_) {
        const int pic = (n == cur) ? SelectedImageOf(n) : ImageOf(n);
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
        parent->ensurePopup()->addAction(action_);
    }
}

VbMenu::~VbMenu()
{
    // Children are destroyed after this body (as QObject children): let them
    // know their parent is gone.
    for (VbMenu* c : children_) c->parent_ = nullptr;
    if (parent_) parent_->children_.removeAll(this);
    delete menu_;
}

void VbMenu::setCaption(const QString& c)
{
    caption_ = c;
    action_->setSeparator(c == QLatin1String("-"));
    action_->setText(c);
    if (menu_) menu_->setTitle(c);
}

void VbMenu::setChecked(bool on)
{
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
    if (menu_) menu_->exec(globalPos);
}

} // namespace platform
