#include "platform/vbstatusbar.h"
#include "platform/vb.h"

#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <numeric>

namespace platform {

namespace {

constexpr int kEdge = 1;     // pixels between the bar's edge and its panels
constexpr int kSpacing = 2;  // pixels between two panels
constexpr int kTextRoom = 2;  // pixels either side of a panel's text

// One panel: its text drawn from the left, its shorter form where it is
// given the width of that form only, and cut with "…" where it has even less.
class Panel : public QLabel {
public:
    explicit Panel(QWidget* parent) : QLabel(parent)
    {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
    }
    QString shorter;
    bool useShorter = false;

    // The width that shows a text whole in this panel.
    int widthFor(const QString& t) const
    {
        return t.isEmpty() ? 0 : fontMetrics().horizontalAdvance(t) + 2 * frameWidth() + 2 * kTextRoom;
    }
    int wholeWidth() const { return widthFor(text()); }
    int shorterWidth() const { return shorter.isEmpty() ? wholeWidth() : widthFor(shorter); }
    QString shown() const
    {
        const QString t = useShorter && !shorter.isEmpty() ? shorter : text();
        return fontMetrics().elidedText(t, Qt::ElideRight, room().width());
    }

protected:
    QRect room() const { return contentsRect().adjusted(kTextRoom, 0, -kTextRoom, 0); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawFrame(&p);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(room(), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }
};

Panel* panelAt(const QList<QWidget*>& panels, int i)
{
    return i >= 1 && i <= panels.size() ? static_cast<Panel*>(panels[i - 1]) : nullptr;
}

} // namespace

VbStatusBar::VbStatusBar(const QString& name, int panels, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    for (int i = 0; i < panels; ++i) {
        auto* l = new Panel(this);
        l->setObjectName(QStringLiteral("%1_Panel%2").arg(name).arg(i + 1));
        panels_ << l;
    }
    resize(width(), 20);
    sharePanels();
}

QString VbStatusBar::PanelText(int i) const
{
    const Panel* p = panelAt(panels_, i);
    return p ? p->text() : QString();
}

void VbStatusBar::setPanelText(int i, const QString& text, const QString& shorter)
{
    Panel* p = panelAt(panels_, i);
    if (!p) return;
    p->setText(text);
    p->shorter = shorter;
    p->setToolTip(text);
    sharePanels();
}

QString VbStatusBar::PanelShownText(int i) const
{
    const Panel* p = panelAt(panels_, i);
    return p ? p->shown() : QString();
}

void VbStatusBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    sharePanels();
}

// Each panel's share of the width follows what it needs: the whole texts
// where they all fit; else, the panels with the most to gain first, the
// shorter forms, until they fit; what is still too wide is taken from the
// panels without a shorter form. Room to spare goes to every panel in
// proportion; a panel without text keeps a sliver.
void VbStatusBar::sharePanels()
{
    const int n = int(panels_.size());
    if (n == 0) return;
    QList<Panel*> ps;
    for (QWidget* w : panels_) ps << static_cast<Panel*>(w);
    const int room = std::max(0, width() - 2 * kEdge - kSpacing * (n - 1));

    QList<int> need(n);
    for (int i = 0; i < n; ++i) {
        ps[i]->useShorter = false;
        need[i] = ps[i]->wholeWidth();
    }
    auto total = [&need] { return std::accumulate(need.begin(), need.end(), 0); };
    while (total() > room) {
        int best = -1;
        for (int i = 0; i < n; ++i)
            if (!ps[i]->useShorter && ps[i]->shorterWidth() < need[i] &&
                (best < 0 || need[i] - ps[i]->shorterWidth() > need[best] - ps[best]->shorterWidth()))
                best = i;
        if (best < 0) break;
        ps[best]->useShorter = true;
        need[best] = ps[best]->shorterWidth();
    }

    QList<int> widths(n);
    if (total() <= room) {
        // Every text whole: the room left over in proportion to the needs.
        const int sum = std::max(1, total());
        for (int i = 0; i < n; ++i) widths[i] = need[i] + (room - total()) * std::max(need[i], 1) / sum;
    } else {
        // Shorter forms whole; the others share what is left.
        int fixed = 0, loose = 0;
        for (int i = 0; i < n; ++i) (ps[i]->useShorter ? fixed : loose) += need[i];
        const int left = std::max(0, room - fixed);
        for (int i = 0; i < n; ++i)
            widths[i] = ps[i]->useShorter ? need[i] : (loose > 0 ? left * need[i] / loose : 0);
    }
    int x = kEdge;
    for (int i = 0; i < n; ++i) {
        const int w = std::max(1, i == n - 1 ? width() - kEdge - x : widths[i]);
        ps[i]->setGeometry(x, kEdge, w, std::max(1, height() - 2 * kEdge));
        ps[i]->update();
        x += w + kSpacing;
    }
}

int VbStatusBar::Height() const { return vb::PixelsToTwips(height()); }

void VbStatusBar::setHeight(int twips) { resize(width(), std::max(1, vb::TwipsToPixels(twips))); }

} // namespace platform
