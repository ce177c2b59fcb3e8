// The status line: Label5, as wide as its caption, inside Frame1, which
// clips it. Every housekeeping tick starts one cycle through Timer6: the text
// on show scrolls out to the right, the next one comes in -- the countdown of
// an armed timed action, or the next tip -- and scrolls in from the left
// until it passes the middle.
//
// Positions along the line are twips of Frame1's inside: a step is a
// fiftieth of the label's width, often a fraction of a pixel, so the label
// keeps its left edge in twips and is drawn at the nearest pixel.
//
// A message written while a cycle runs scrolls along from where the label
// is. One written between cycles is placed where it can be read: in the
// middle when it fits the frame, else from the frame's left edge -- a cycle
// may have left a long tip reaching past both ends, and a message at that
// left edge would lose its first words. A held notice (a failure the user
// must see) also ends every cycle there; wider than the frame, it is cut to
// the frame with "…" and shows whole as its tool tip.
#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/events.h"
#include "platform/tick.h"
#include "platform/vb.h"
#include "platform/vbrnd.h"

#include <QEvent>
#include <QEventLoop>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QTimer>
#include <algorithm>

using namespace platform;

namespace {

constexpr long kBlack = 0;
constexpr long kRed = 255;
constexpr long kBlue = 0xFF0000;
constexpr long kYellow = 65535;
constexpr int kStepsPerWidth = 50;
// A new text starts with its right end this far into the frame.
constexpr int kScrollInStart = 300;
// While a timed action is armed, a draw above this shows its countdown.
constexpr double kTipShare = 0.3;

// The wait between two steps: until the tick count has moved on by a
// millisecond, asleep in the event loop, which runs other events meanwhile.
void waitOneTick()
{
    const int64_t start = TickCount();
    while (TickCount() - start < 1) {
        QEventLoop loop;
        QTimer::singleShot(1, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

} // namespace

// ---------------------------------------------------------------- the frame

namespace {
// Keeps the status line laid into its frame when the frame changes size.
class FrameLayout : public QObject {
public:
    explicit FrameLayout(CReal* r) : QObject(r), r_(r) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::Resize && watched == r_->Frame1) r_->LayStatusLabel();
        return false;
    }

private:
    CReal* r_;
};
} // namespace

void CReal::buildStatusLine()
{
    // The status line lies in its frame, which clips it.
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Label5->setParent(Frame1);
    Label5->show();
    Frame1->installEventFilter(new FrameLayout(this));
}

void CReal::LayStatusLabel()
{
    if (!Frame1 || Label5->parentWidget() != Frame1) return;
    // 200 twips high; its text is made to fit that line whole.
    const int h = vb::TwipsToPixels(200);
    QFont f = Label5->font();
    if (QFontMetrics(f).height() > h) {
        int px = QFontInfo(f).pixelSize();
        do f.setPixelSize(--px);
        while (px > 8 && QFontMetrics(f).height() > h);
        Label5->setFont(f);
    }
    fitStatusLabelWidth();  // a held notice follows the frame's width
    const QRect inside = Frame1->contentsRect();
    Label5->setGeometry(Label5->x(), inside.y() + (inside.height() - h) / 2, Label5->width(), h);
    // Across, a running cycle moves it; between cycles it stands where it can be read.
    if (!statusCycleRunning_) PlaceStatusReadable();
}

// ---------------------------------------------------------------- the label

namespace {
long colourOf(core::StatusLine::Tone tone)
{
    using Tone = core::StatusLine::Tone;
    switch (tone) {
    case Tone::PowerOff: return kRed;
    case Tone::Close: return kBlue;
    case Tone::Hint: return kYellow;
    case Tone::Plain:
    case Tone::Kept: break;
    }
    return kBlack;
}
} // namespace

void CReal::ShowStatus(const QString& text, core::StatusLine::Tone tone)
{
    if (tone != core::StatusLine::Tone::Kept) Label5->setForeColor(colourOf(tone));
    Label5->setCaption(text);
}

void CReal::HoldStatus(const QString& text) { Label5->setHeldCaption(text); }

QString CReal::StatusText() const { return Label5->Caption(); }

void CReal::ShowStatusBeforeHeld(const QString& word)
{
    if (Label5->CaptionHeld()) HoldStatus(word + StatusText());
    else ShowStatus(word);
}

int CReal::StatusLeft() const
{
    const int inside = Frame1 ? Frame1->contentsRect().x() : 0;
    const int px = Label5->x() - inside;
    // Moved by someone else since it was last set: it is where it is shown.
    return px == statusLeftPx_ ? statusLeftTw_ : px * vb::TwipsPerPixel;
}

void CReal::setStatusLeft(int twips)
{
    const int inside = Frame1 ? Frame1->contentsRect().x() : 0;
    statusLeftTw_ = twips;
    statusLeftPx_ = vb::TwipsToPixels(twips);
    Label5->move(inside + statusLeftPx_, Label5->y());
}

int CReal::StatusWidth() const { return Label5->width() * vb::TwipsPerPixel; }

void CReal::SizeStatusLabel()
{
    fitStatusLabelWidth();
    if (!statusCycleRunning_) LayStatusLabel();
}

void CReal::fitStatusLabelWidth()
{
    const int whole = Label5->text().isEmpty() ? 0 : Label5->sizeHint().width();
    // A held notice stays put until the user acts, so it must read where it
    // stands: one wider than the frame is cut to the frame and ends in "…",
    // the whole text in its tool tip (and its accessible text, the caption).
    const int frame = Frame1 ? Frame1->contentsRect().width() : 0;
    const bool cut = Label5->CaptionHeld() && frame > 0 && whole > frame;
    Label5->setElideMode(cut ? Qt::ElideRight : Qt::ElideNone);
    Label5->setToolTipText(cut ? Label5->text() : QString());
    Label5->resize(cut ? frame : whole, Label5->height());
}

void CReal::PlaceStatusReadable()
{
    const int frame = Frame1 ? Frame1->contentsRect().width() * vb::TwipsPerPixel : 0;
    const int w = StatusWidth();
    setStatusLeft(w <= frame ? (frame - w) / 2 : 0);
}

// ---------------------------------------------------------------- one cycle

void CReal::Timer6_Timer()
{
    platform::ReentryGuard running(statusCycleRunning_);
    if (!running || !Frame1) return;
    Timer6->setEnabled(false);
    Hold hold(*this);
    auto frameWidth = [this] { return Frame1->contentsRect().width() * vb::TwipsPerPixel; };

    Label5->setForeColor(kBlack);
    // The step is fixed for the cycle; at least a pixel, so that an empty
    // text scrolls too and the cycle ends.
    const int step = std::max(vb::TwipsPerPixel,
                              static_cast<int>(vb::RoundHalfEven(static_cast<double>(StatusWidth()) / kStepsPerWidth)));
    DoEvents();
    if (isUnloaded()) return;

    // Out to the right.
    for (;;) {
        setStatusLeft(StatusLeft() + step);
        if (StatusLeft() > frameWidth()) break;
        waitOneTick();
        if (isUnloaded()) return;
    }
    DoEvents();
    if (isUnloaded()) return;

    setStatusLeft(kScrollInStart - StatusWidth());
    ShowNextStatusText();
    DoEvents();
    if (isUnloaded()) return;

    // In from the left, until it passes the middle (the text may change meanwhile).
    for (;;) {
        DoEvents();
        if (isUnloaded()) return;
        setStatusLeft(StatusLeft() + step);
        if (StatusLeft() > (frameWidth() - StatusWidth()) / 2.0) break;
        waitOneTick();
        if (isUnloaded()) return;
    }
    // A held notice, which no cycle replaces, ends where it reads from its start.
    if (Label5->CaptionHeld()) PlaceStatusReadable();
    DoEvents();
}

void CReal::ShowNextStatusText()
{
    if (core::PS().ShutdownTimerArmed && static_cast<double>(vb::Rnd()) > kTipShare) ShowShutdownCountdown();
    else ShowNextTip();
}

void CReal::ShowShutdownCountdown()
{
    const core::PlaybackState& s = core::PS();
    const double left = vb::RoundHalfEven(static_cast<double>(s.ShutdownTimerMinutes) -
                                          MinutesSinceSystemTick(s.ShutdownTimerStartTick));
    const auto remaining = static_cast<int64_t>(left);
    const int64_t h = remaining <= 60 ? 0 : remaining / 60;
    const int64_t m = remaining - h * 60;
    const bool someLeft = h > 0 || m > 0;
    const QString hours = QString::number(h);
    const QString minutes = QString::number(m);

    if (s.ShutdownTimerAction) {
        ShowStatus(someLeft ? QStringLiteral("离关机还有：") + hours + QStringLiteral(" 小时: ") + minutes +
                                  QStringLiteral(" 分钟")
                            : QStringLiteral("离关机时间小于1分钟"),
                   core::StatusLine::Tone::PowerOff);
    } else {
        ShowStatus(someLeft ? QStringLiteral("离关闭《奎维拉》还有：") + hours + QStringLiteral(" 小时: ") + minutes +
                                  QStringLiteral(" 分钟")
                            : QStringLiteral("离关闭《奎维拉》时间小于1分钟"),
                   core::StatusLine::Tone::Close);
    }
}

void CReal::ShowNextTip()
{
    const auto count = static_cast<int32_t>(std::min<qsizetype>(Tips.size(), INT32_MAX));
    TipIndex = TipIndex >= count ? 1 : TipIndex + 1;
    if (count > 0) ShowStatus(Tips[TipIndex - 1]);
}
