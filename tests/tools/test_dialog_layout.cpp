// Every dialog and tool window, shown at its own size in each of the states
// a user meets: every control whole inside the window, its text not cut
// off, no two controls a user operates on top of each other, and every one
// of them named for assistive technology.
#include "tests/support/testenv.h"
#include "tests/tools/window_states.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/forms.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "players/cpvslider.h"
#include "players/form_cd.h"
#include "players/form_cutvcd.h"
#include "players/form_spectrum.h"
#include "players/frmmultcddrives.h"
#include "tools/downloadweblistpro.h"
#include "tools/entrydialogs.h"
#include "tools/form_option.h"
#include "tools/formdown.h"
#include "tools/getalllink.h"
#include "tools/msgboxform.h"
#include "tools/real_timeout.h"
#include "tools/skinmake.h"
#include "tools/skinpic.h"
#include "tools/song.h"
#include "tools/testfilenumber.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;
using windowstates::kStates;
using windowstates::WindowState;

namespace {

bool operable(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const players::cpvSlider*>(w) || qobject_cast<const VbImage*>(w) ||
           qobject_cast<const VbPictureBox*>(w) || qobject_cast<const QTabWidget*>(w);
}

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// What one text line of the control's font needs: the line, and the frame
// around it on boxes, buttons and combo boxes.
int naturalHeight(const QWidget* w)
{
    const int line = w->fontMetrics().height();
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QAbstractButton*>(w))
        return line + 4;
    if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty() && l->pixmap().isNull())
        return l->wordWrap() ? l->heightForWidth(l->width()) : line;  // a wrapped text shows all its lines
    return 1;
}

// The width a text needs: labels and buttons show their whole caption, a
// wrapped label its longest line (a word it cannot break stays whole).
int naturalWidth(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return 1;
        // A label that ends its caption in "…" needs the room of what it draws.
        if (auto* v = qobject_cast<const VbLabel*>(w); v && v->ElideMode() != Qt::ElideNone)
            return l->fontMetrics().horizontalAdvance(v->ShownText());
        if (!l->wordWrap()) return l->fontMetrics().horizontalAdvance(l->text());
        const QRect room(0, 0, l->contentsRect().width(), 1 << 20);
        return l->fontMetrics().boundingRect(room, Qt::TextWordWrap, l->text()).width();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&'));
    return 1;
}

QRect inWindow(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// Whether `w` shows: visible in its window and not on a tab page behind.
bool shows(const QWidget* w, const QWidget* window)
{
    if (!w->isVisibleTo(window)) return false;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->isHidden()) return false;
    return true;
}

// What is wrong with the window as it shows now, one line per fault.
QStringList faults(VbForm& window)
{
    QStringList out;
    const QRect area = window.rect();
    QList<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString n = w->objectName();
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_")) || w->isWindow() || !shows(w, &window)) continue;
        const QRect g = inWindow(w, &window);
        // The skin maker's canvas reaches past the right edge on purpose: a
        // grab of it is wider than the dialog.
        const bool canvas = n == QLatin1String("Picture2") && window.objectName() == QLatin1String("SkinMake");
        if (!canvas && !area.contains(g)) out << QStringLiteral("%1 reaches out of the window").arg(n);
        if (!canvas && !QRect(QPoint(0, 0), w->parentWidget()->size()).contains(w->geometry()))
            out << QStringLiteral("%1 is cut off by %2").arg(n, w->parentWidget()->objectName());
        if (w->height() < naturalHeight(w))
            out << QStringLiteral("%1 is %2 high, needs %3").arg(n).arg(w->height()).arg(naturalHeight(w));
        const int margins = qobject_cast<QAbstractButton*>(w) ? 4 : 0;
        if (w->width() < naturalWidth(w) + margins)
            out << QStringLiteral("%1 is %2 wide, its text needs %3").arg(n).arg(w->width()).arg(naturalWidth(w) + margins);
        if (auto* l = qobject_cast<VbLabel*>(w); l && l->ShownText() != l->Caption() && l->ToolTipText() != l->Caption())
            out << QStringLiteral("%1 is cut short without its whole text as a tool tip").arg(n);
        if (!operable(w)) continue;
        controls << w;
        if (accessibleName(w).trimmed().isEmpty()) out << QStringLiteral("%1 has no name").arg(n);
    }
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i])) continue;
            if (inWindow(controls[i], &window).intersects(inWindow(controls[j], &window)))
                out << QStringLiteral("%1 overlaps %2").arg(controls[i]->objectName(), controls[j]->objectName());
        }
    return out;
}

class DialogLayout : public ::testing::TestWithParam<WindowState> {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        core::PS().ShutdownTimerArmed = false;
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<VbForm*>(w); f && f != FormIfLoaded<CReal>() && !f->isUnloaded()) f->Unload();
        core::PS().ShutdownTimerArmed = false;
        testenv::FlushDeletes();
    }
};

} // namespace

TEST_P(DialogLayout, EveryControlIsWholeSeparateAndNamed)
{
    VbForm& w = GetParam().open();
    QApplication::processEvents();  // the window links its captions in a call it posts when it shows
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // and lays out the texts it set there
    ASSERT_TRUE(w.isVisible());
    const QStringList problems = faults(w);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DialogLayout, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<WindowState>& i) { return std::string(i.param.name); });
