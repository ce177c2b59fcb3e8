#include "platform/accessibility.h"

#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTextEdit>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace platform {

namespace {

QHash<QByteArray, AccessibleKind>& kinds()
{
    static QHash<QByteArray, AccessibleKind> k;
    return k;
}

// A caption as it is spoken: without its access-key marks ("&&" is "&").
QString spoken(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out.trimmed();
}

QString nameOf(const QWidget* w, const AccessibleKind& kind)
{
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (kind.caption) {
        const QString c = spoken(kind.caption(w));
        if (!c.isEmpty()) return c;
    }
    return w->toolTip().trimmed();
}

class ControlInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ControlInterface(QWidget* w, AccessibleKind kind) : QAccessibleWidget(w, kind.role), kind_(std::move(kind)) {}

    QAccessible::Role role() const override
    {
        if (operable()) return kind_.role;
        const auto* label = qobject_cast<const QLabel*>(widget());
        return label && !label->text().isEmpty() ? QAccessible::StaticText : QAccessible::Graphic;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) return nameOf(widget(), kind_);
        if (t == QAccessible::Value && kind_.value) return QString::number(kind_.value(widget()));
        return QAccessibleWidget::text(t);
    }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto out = QAccessibleWidget::relations(match);
        // A caption label names the control it is the buddy of.
        const auto* label = qobject_cast<const QLabel*>(widget());
        if (label && label->buddy() && (match & QAccessible::Labelled))
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(label->buddy()))
                out.append({i, QAccessible::Labelled});
        return out;
    }
    QAccessible::State state() const override
    {
        QAccessible::State st = QAccessibleWidget::state();
        if (checkable()) {
            st.checkable = true;
            st.checked = kind_.checked && kind_.checked(widget());
        }
        return st;
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (pressable()) names.prepend(checkable() ? toggleAction() : pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if ((name == pressAction() || name == toggleAction()) && pressable()) {
            QPointer<QWidget> w = widget();
            if (kind_.press)
                QMetaObject::invokeMethod(w, [w, press = kind_.press] { if (w) press(w); }, Qt::QueuedConnection);
            else
                QMetaObject::invokeMethod(w, "Click", Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(name);
    }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface && kind_.value) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override { return kind_.value(widget()); }
    void setCurrentValue(const QVariant& v) override
    {
        if (kind_.setValue) kind_.setValue(widget(), v.toDouble());
    }
    QVariant maximumValue() const override { return kind_.maximum ? QVariant(kind_.maximum(widget())) : QVariant(); }
    QVariant minimumValue() const override { return kind_.minimum ? QVariant(kind_.minimum(widget())) : QVariant(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    bool operable() const { return !kind_.operable || kind_.operable(widget()); }
    bool pressable() const { return operable() && !kind_.value; }
    bool checkable() const { return pressable() && kind_.checkable && kind_.checkable(widget()); }
    AccessibleKind kind_;
};

// A combo box is spoken by its entry, and by its caption through the label
// it is the buddy of. One whose window names it itself gets a label of its
// own, hidden, that speaks that name.
const char* const kNameLabel = "quorvellaNameLabel";

class NameLabelInterface : public QAccessibleWidget {
public:
    explicit NameLabelInterface(QLabel* l) : QAccessibleWidget(l, QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override
    {
        const QWidget* named = static_cast<const QLabel*>(widget())->buddy();
        if (t == QAccessible::Name) return named ? named->accessibleName() : QString();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QLabel") && object->property(kNameLabel).toBool())
        return new NameLabelInterface(static_cast<QLabel*>(object));
    // The program's windows are windows to a screen reader (not panes
    // inside one), named by their title.
    if (className == QLatin1String("platform::VbForm"))
        if (auto* w = qobject_cast<QWidget*>(object); w && w->isWindow()) return new QAccessibleWidget(w, QAccessible::Window);
    const auto it = kinds().constFind(className.toLatin1());
    if (it == kinds().constEnd()) return nullptr;
    auto* w = qobject_cast<QWidget*>(object);
    return w ? new ControlInterface(w, *it) : nullptr;
}

// ---------------------------------------------------------------- caption labels

const char* const kLinkedName = "quorvellaLinkedName";  // the name the link gave (not the window's own)

bool isInput(QWidget* w)
{
    // The parts of a combo box (its text field, its popup list) go with it.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) return false;
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w);
}

QString captionText(QWidget* c)
{
    if (auto* l = qobject_cast<QLabel*>(c)) return spoken(l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(c)) return spoken(b->text());
    return {};
}

// The caption of an input: the nearest label or check box left of it on its
// row, else right above it.
QWidget* captionOf(QWidget* input)
{
    QWidget* parent = input->parentWidget();
    if (!parent) return nullptr;
    const QRect in = input->geometry();
    QWidget* best = nullptr;
    int bestScore = INT_MAX;
    for (QObject* o : parent->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c == input || !c->isVisible()) continue;
        if (!qobject_cast<QLabel*>(c) && !qobject_cast<QCheckBox*>(c) && !qobject_cast<QRadioButton*>(c)) continue;
        if (captionText(c).isEmpty()) continue;
        if (auto* l = qobject_cast<QLabel*>(c); l && l->buddy() && l->buddy() != input) continue;
        const QRect r = c->geometry();
        int score = INT_MAX;
        // On the row: the middles within half the taller one's height.
        const int slack = std::max(4, std::max(r.height(), in.height()) / 2);
        const bool sameRow = std::abs(r.center().y() - in.center().y()) <= slack;
        const bool sameColumn = r.left() <= in.right() && r.right() >= in.left();
        if (sameRow && r.right() <= in.left() + 4 && in.left() - r.right() < 200) score = in.left() - r.right();
        else if (sameColumn && r.top() < in.top() && r.bottom() <= in.top() + 4 && in.top() - r.bottom() < 40)
            score = 1000 + in.top() - r.bottom();
        if (score < bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

// Names the text field of an editable combo box after the box's caption,
// kept in step with a label whose caption changes (the toolkit gives the
// field no name of its own: the caption's buddy is the box).
void nameTextField(QComboBox* combo, QWidget* caption)
{
    QLineEdit* field = combo->lineEdit();
    field->setAccessibleName(captionText(caption));
    auto* vb = qobject_cast<VbLabel*>(caption);
    if (vb && !field->property("quorvellaFollowsCaption").toBool()) {
        field->setProperty("quorvellaFollowsCaption", true);
        QObject::connect(vb, &VbLabel::CaptionChanged, field, [field](const QString& c) { field->setAccessibleName(spoken(c)); });
    }
}

// Names an input after its caption: through the label's buddy link where
// the toolkit reads names from it (text fields and combo boxes), else as the
// input's accessible name, kept in step with a label whose caption changes.
void link(QWidget* input, QWidget* caption)
{
    auto* label = qobject_cast<QLabel*>(caption);
    const bool readsBuddy = qobject_cast<QLineEdit*>(input) || qobject_cast<QComboBox*>(input) ||
                            qobject_cast<QAbstractSpinBox*>(input);
    if (label && readsBuddy) {
        label->setBuddy(input);
        if (input->property(kLinkedName).toBool()) input->setAccessibleName(QString());
        input->setProperty(kLinkedName, false);
    } else {
        input->setAccessibleName(captionText(caption));
        input->setProperty(kLinkedName, true);
        auto* vb = qobject_cast<VbLabel*>(caption);
        if (vb && !input->property("quorvellaFollowsCaption").toBool()) {
            input->setProperty("quorvellaFollowsCaption", true);
            QObject::connect(vb, &VbLabel::CaptionChanged, input, [input](const QString& c) {
                if (input->property(kLinkedName).toBool()) input->setAccessibleName(spoken(c));
            });
        }
    }
    // An editable combo box's text field is spoken as the box.
    if (auto* combo = qobject_cast<QComboBox*>(input); combo && combo->lineEdit()) nameTextField(combo, caption);
}

// The label a window made the caption of `input` itself (its buddy).
QLabel* buddyLabelOf(QWidget* input)
{
    if (!input->parentWidget()) return nullptr;
    for (QObject* o : input->parentWidget()->children())
        if (auto* l = qobject_cast<QLabel*>(o); l && l->buddy() == input) return l;
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    AccessibleKind image;
    image.operable = [](const QWidget* w) { return static_cast<const VbImage*>(w)->HasClickHandler(); };
    RegisterAccessibleKind("platform::VbImage", image);
    AccessibleKind picture;
    picture.operable = [](const QWidget* w) { return static_cast<const VbPictureBox*>(w)->HasClickHandler(); };
    RegisterAccessibleKind("platform::VbPictureBox", picture);
    AccessibleKind label;
    label.caption = [](const QWidget* w) { return static_cast<const QLabel*>(w)->text(); };
    label.operable = [](const QWidget* w) { return static_cast<const VbLabel*>(w)->HasClickHandler(); };
    RegisterAccessibleKind("platform::VbLabel", label);
    QAccessible::installFactory(&factory);
}

void RegisterAccessibleKind(const char* className, AccessibleKind kind)
{
    kinds().insert(QByteArray(className), std::move(kind));
}

void LinkCaptionLabels(QWidget* window)
{
    if (!window) return;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isInput(w)) continue;
        auto* combo = qobject_cast<QComboBox*>(w);
        // A box the window gave a caption label of its own, shown now or
        // later with its panel.
        if (combo && combo->lineEdit() && combo->lineEdit()->accessibleName().isEmpty())
            if (QLabel* label = buddyLabelOf(combo)) nameTextField(combo, label);
        // A name the window gave the control itself stays.
        const bool ownName = !w->accessibleName().isEmpty() && !w->property(kLinkedName).toBool();
        if (ownName && combo && !buddyLabelOf(combo) && combo->parentWidget()) {
            auto* nameLabel = new QLabel(combo->parentWidget());
            nameLabel->setObjectName(QStringLiteral("qt_accessible_name"));
            nameLabel->setProperty(kNameLabel, true);
            nameLabel->setBuddy(combo);
            nameLabel->hide();
        }
        if (!w->isVisible()) continue;
        if (!ownName)
            if (QWidget* caption = captionOf(w)) link(w, caption);
        if (ownName && combo && combo->lineEdit()) combo->lineEdit()->setAccessibleName(w->accessibleName());
    }
}

QString AccessibleNameOf(QWidget* w)
{
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    return i ? i->text(QAccessible::Name) : QString();
}

} // namespace platform
