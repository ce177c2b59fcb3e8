// A line between two points of its window, as the classic Line control:
// end points X1, Y1, X2, Y2 in the window's pixels and a colour as an
// &H00BBGGRR number. It only draws: the mouse goes through it to what lies
// beneath.
#pragma once

#include <QString>
#include <QWidget>

namespace platform {

class VbLine : public QWidget {
    Q_OBJECT
public:
    explicit VbLine(const QString& name, QWidget* parent = nullptr);

    double X1() const { return x1_; }
    double Y1() const { return y1_; }
    double X2() const { return x2_; }
    double Y2() const { return y2_; }
    void setX1(double v);
    void setY1(double v);
    void setX2(double v);
    void setY2(double v);
    // All four at once.
    void setPoints(double x1, double y1, double x2, double y2);
    long BorderColor() const { return color_; }
    void setBorderColor(long bgr);
    bool Visible() const { return !isHidden(); }
    void setVisibleVb(bool on);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void place();
    double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    long color_ = 0;
};

} // namespace platform
