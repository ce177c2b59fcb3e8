/*
 * Maps the floating-point Min, Max and Value onto Qt's fixed integer range 0..Steps through apply,
 * which every setter calls after storing. Non-finite input is ignored, and setting one bound past
 * the other drags that bound along.
 */
#include "platform/vbprogressbar.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
constexpr int Steps = 10000;  // resolution of the drawn bar
}

VbProgressBar::VbProgressBar(const QString& name, QWidget* parent) : QProgressBar(parent)
{
    setObjectName(name);
    setTextVisible(false);
    QProgressBar::setRange(0, Steps);
    apply();
}

void VbProgressBar::setMin(double v)
{
    if (!std::isfinite(v)) return;
    min_ = v;
    if (max_ < min_) max_ = min_;
    apply();
}

void VbProgressBar::setMax(double v)
{
    if (!std::isfinite(v)) return;
    max_ = v;
    if (min_ > max_) min_ = max_;
    apply();
}

void VbProgressBar::setValue(double v)
{
    if (!std::isfinite(v)) return;
    value_ = v;
    apply();
}

void VbProgressBar::apply()
{
    value_ = std::clamp(value_, min_, max_);
    const double span = max_ - min_;
    // For example, Min 0, Max 50 and Value 12.5 give 0.25 * 10000 = 2500. When Min equals Max, the
    // bar shows empty.
    const int pos = span > 0 ? static_cast<int>((value_ - min_) / span * Steps) : 0;
    QProgressBar::setValue(pos);
}

} // namespace platform
