#include "platform/vbstatusbar.h"
#include "platform/vb.h"

#include <QHBoxLayout>
#include <QLabel>

namespace platform {

VbStatusBar::VbStatusBar(const QString& name, int panels, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    for (int i = 0; i < panels; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("%1_Panel%2").arg(name).arg(i + 1));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Long texts are cut at the panel's edge rather than widening the bar.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(1);
        row->addWidget(l, 1);
        panels_ << l;
    }
    resize(width(), 20);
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
}

int VbStatusBar::Height() const { return vb::PixelsToTwips(height()); }

void VbStatusBar::setHeight(int twips) { resize(width(), std::max(1, vb::TwipsToPixels(twips))); }

} // namespace platform
