#include "platform/vbstatusbar.h"
#include "platform/vb.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace platform {

namespace {

// A panel as wide as its text asks for; where the bar is too narrow for all
// of them, each gives up room in proportion and its text ends in "…" (the
// whole text is its tool tip).
class Panel : public QLabel {
public:
    explicit Panel(QWidget* parent) : QLabel(parent)
    {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Sunken);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(1);
    }
    int textWidth() const { return fontMetrics().horizontalAdvance(text()) + 2 * frameWidth() + 4; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawFrame(&p);
        const QRect r = contentsRect().adjusted(2, 0, -2, 0);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

} // namespace

VbStatusBar::VbStatusBar(const QString& name, int panels, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    for (int i = 0; i < panels; ++i) {
        auto* l = new Panel(this);
        l->setObjectName(QStringLiteral("%1_Panel%2").arg(name).arg(i + 1));
        row->addWidget(l, 1);
        panels_ << l;
    }
    resize(width(), 20);
    sharePanels();
}

QString VbStatusBar::PanelText(int i) const
{
    return i >= 1 && i <= panels_.size() ? panels_[i - 1]->text() : QString();
}

void VbStatusBar::setPanelText(int i, const QString& text)
{
    if (i < 1 || i > panels_.size()) return;
    panels_[i - 1]->setText(text);
    panels_[i - 1]->setToolTip(text);
    sharePanels();
}

// Each panel's share of the width follows its text; a panel without text
// keeps a sliver.
void VbStatusBar::sharePanels()
{
    auto* row = static_cast<QHBoxLayout*>(layout());
    for (int i = 0; i < panels_.size(); ++i) {
        auto* p = static_cast<Panel*>(panels_[i]);
        row->setStretch(i, p->text().isEmpty() ? 1 : p->textWidth());
    }
}

int VbStatusBar::Height() const { return vb::PixelsToTwips(height()); }

void VbStatusBar::setHeight(int twips) { resize(width(), std::max(1, vb::TwipsToPixels(twips))); }

} // namespace platform
