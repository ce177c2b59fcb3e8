// A progress bar with the classic control's numbers: Min, Max and Value are
// floating-point; Value is kept inside Min..Max.
#pragma once

#include <QProgressBar>

namespace platform {

class VbProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit VbProgressBar(const QString& name, QWidget* parent = nullptr);
    double Min() const { return min_; }
    double Max() const { return max_; }
    double Value() const { return value_; }
    void setMin(double v);
    void setMax(double v);
    void setValue(double v);
    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& t) { setToolTip(t); }
private:
    void apply();
    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
};

} // namespace platform
