/*
 * A frameless, always-on-top mixer panel. Six columns mirror sound-card mixer lines through a
 * cVolume that is made on first use, a seventh column drives the RealPlayer volume, and the
 * buttons set the channel balance of the wave output. Each line column is described once in a
 * static Row table of member pointers, so reading ranges, refreshing, and handling the slider and
 * Mute box run the same code for every line. Timer1 re-reads the mixer every 300 ms while the
 * panel is visible, and skips while any slider is held (MixerDragFlag). A line slider writes to
 * the mixer only while it is held, so a refresh that moves the thumb never writes back.
 */
#include "players/form_spectrum.h"

#include "core/mainwindowplace.h"
#include "core/playpanel.h"
#include "core/windowshape.h"
#include "platform/placetable.h"
#include "platform/settings.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "players/cpvslider.h"
#include "players/currentplayer.h"
#include "players/lfvolue.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

using namespace platform;
using players::MixerLine;

CForm_Spectrum& Form_Spectrum() { return LoadForm<CForm_Spectrum>(); }

// One mixer line on the panel.
struct CForm_Spectrum::Row {
    // Member pointers let one static table serve the form: `this->*slider` picks this form's own
    // control.
    players::cpvSlider* CForm_Spectrum::*slider;
    VbLabel* CForm_Spectrum::*percent;
    VbCheckBox* CForm_Spectrum::*mute;
    // line is what cVolume reads and writes for the column; drag is the MixerDragFlag slot its
    // slider sets while held.
    MixerLine line;
    DragIndex drag;
};

namespace {

using F = CForm_Spectrum;

// The order in which the ranges are set and the lines refreshed.
const F::DragIndex kRowOrder[] = {F::kCD, F::kLine, F::kMain, F::kMic, F::kSyn, F::kWave};

// Design places in twips. The columns stand side by side inside the body
// Frame1, each a caption, a slider, a percent label and a Mute box; the
// buttons lie in two rows below them.
constexpr int kColumn = 975;   // one column's step
constexpr int kLeft = 150;     // the first column's left edge inside Frame1
constexpr int kFormW = 7200;
constexpr int kFormH = 3930;
// Only the frame and buttons are placed from here; placeControls computes each column's places
// from kLeft and kColumn.
constexpr ControlPlace kPlaces[] = {
    {"Frame1", 60, 60, 7080, 3810},
    {"Command2", 150, 2850, 900, 375},
    {"Command3", 1125, 2850, 900, 375},
    {"Command4", 2100, 2850, 900, 375},
    {"Label9", 3165, 2910, 2400, 255},
    {"Command5", 150, 3330, 1200, 375},
    {"Command6", 1425, 3330, 1200, 375},
    {"Command1", 5985, 3330, 960, 375},
};

// The name strings must match the object names given in buildControls, because placeControls hands
// them to PlaceControls to find each control.
struct Column {
    players::cpvSlider* F::*slider;
    VbLabel* F::*percent;
    VbCheckBox* F::*mute;
    VbLabel* F::*caption;
    const char* sliderName;
    const char* percentName;
    const char* muteName;
    const char* captionName;
    const char* captionText;
};
// The columns from left to right: the six lines in the order of the design, then the RealPlayer.
const Column kColumns[] = {
    {&F::sldMain, &F::lblMain, &F::chkVolMute, &F::Label1, "sldMain", "lblMain", "chkVolMute", "Label1", "主音量"},
    {&F::sldCD, &F::lblCD, &F::chkCDMute, &F::Label2, "sldCD", "lblCD", "chkCDMute", "Label2", "CD"},
    {&F::sldSyn, &F::lblSyn, &F::chkSynMute, &F::Label3, "sldSyn", "lblSyn", "chkSynMute", "Label3", "合成器"},
    {&F::sldWave, &F::lblWave, &F::chkWavMute, &F::Label4, "sldWave", "lblWave", "chkWavMute", "Label4", "波形"},
    {&F::sldMic, &F::lblMic, &F::chkMicMute, &F::Label5, "sldMic", "lblMic", "chkMicMute", "Label5", "话筒"},
    {&F::sldLine, &F::lblLine, &F::chkLinMute, &F::Label6, "sldLine", "lblLine", "chkLinMute", "Label6", "线路输入"},
    {&F::Slider1, &F::Label8, &F::Check1, &F::Label7, "Slider1", "Label8", "Check1", "Label7", "Real音量"},
};

// A whole number the classic way (halves to even), kept in 32 bits.
int32_t round32(double v)
{
    // Halves go to even: 32757.5 gives 32758 and 2.5 gives 2. A result outside 32 bits saturates
    // instead of overflowing the cast.
    const double r = vb::RoundHalfEven(v);
    if (r > 2147483647.0) return INT32_MAX;
    if (r < -2147483648.0) return INT32_MIN;
    return int32_t(r);
}

} // namespace

const CForm_Spectrum::Row* CForm_Spectrum::rows() const
{
    // The table is a function-local static, so the lambdas in buildControls that capture `&row`
    // point into storage that outlives the form. It holds only the six mixer lines, not the
    // RealPlayer column.
    static const Row table[kDragCount - 1] = {
        {&F::sldMain, &F::lblMain, &F::chkVolMute, MixerLine::Volume, kMain},
        {&F::sldCD, &F::lblCD, &F::chkCDMute, MixerLine::CD, kCD},
        {&F::sldSyn, &F::lblSyn, &F::chkSynMute, MixerLine::Syn, kSyn},
        {&F::sldWave, &F::lblWave, &F::chkWavMute, MixerLine::Wave, kWave},
        {&F::sldMic, &F::lblMic, &F::chkMicMute, MixerLine::Mic, kMic},
        {&F::sldLine, &F::lblLine, &F::chkLinMute, MixerLine::Line, kLine},
    };
    return table;
}

CForm_Spectrum::CForm_Spectrum()
{
    setObjectName(QStringLiteral("Form_Spectrum"));
    setCaption(ProgramTitle());
    // No title bar: the body is dragged, Command1 closes.
    setWindowFlag(Qt::FramelessWindowHint, true);
    // Controls are built before they are placed, since placing finds them by name.
    buildControls();
    placeControls();
}

CForm_Spectrum::~CForm_Spectrum() = default;

void CForm_Spectrum::buildControls()
{
    Frame1 = new VbFrame(QStringLiteral("Frame1"), this);
    // Mouse tracking makes moves over the body arrive with no button held, which lets eventFilter
    // clear the drag flags.
    Frame1->setMouseTracking(true);
    Frame1->installEventFilter(this);

    // Each of the seven columns gets a caption, slider, percent label and Mute box inside Frame1,
    // stored through the column's member pointers.
    for (const Column& c : kColumns) {
        const QString caption = QString::fromUtf8(c.captionText);
        auto* label = new VbLabel(QString::fromUtf8(c.captionName), Frame1);
        label->setCaption(caption);
        label->setAlignment(Qt::AlignCenter);
        this->*(c.caption) = label;

        auto* slider = new players::cpvSlider(Frame1);
        slider->setObjectName(QString::fromUtf8(c.sliderName));
        slider->setAccessibleName(caption);
        slider->setSliderIcon(players::SliderThumbPicture(players::kSliderVertical));
        slider->setRailStyle(players::kRailThinRaised);
        slider->setShowValueTip(false);
        this->*(c.slider) = slider;

        auto* percent = new VbLabel(QString::fromUtf8(c.percentName), Frame1);
        percent->setCaption(QStringLiteral("0%"));
        percent->setAlignment(Qt::AlignCenter);
        this->*(c.percent) = percent;

        auto* mute = new VbCheckBox(QString::fromUtf8(c.muteName), QStringLiteral("Mute"), Frame1);
        mute->setAccessibleName(caption + QStringLiteral(" Mute"));
        this->*(c.mute) = mute;
    }
    // Design values of the line sliders; ranges come from the mixer at load.
    for (int i = 0; i < kDragCount - 1; ++i) (this->*(rows()[i].slider))->setMax(100);
    // The RealPlayer's slider keeps its design range -1..100.
    players::PropertyBag design;
    design.values = {{QStringLiteral("Orientation"), players::kSliderVertical},
                     {QStringLiteral("RailStyle"), players::kRailThinRaised},
                     {QStringLiteral("ShowValueTip"), false},
                     {QStringLiteral("Min"), -1},
                     {QStringLiteral("Max"), 100},
                     {QStringLiteral("Value"), 50},
                     {QStringLiteral("SliderIcon"), players::SliderThumbPicture(players::kSliderVertical)}};
    // Slider1 takes its whole design from the property bag, not from the setters used for the line
    // sliders above.
    Slider1->ReadProperties(design);

    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("关闭"), Frame1);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("左声道"), Frame1);
    Command3 = new VbCommandButton(QStringLiteral("Command3"), QStringLiteral("双声道"), Frame1);
    Command4 = new VbCommandButton(QStringLiteral("Command4"), QStringLiteral("右声道"), Frame1);
    Command5 = new VbCommandButton(QStringLiteral("Command5"), QStringLiteral("Real选项"), Frame1);
    Command6 = new VbCommandButton(QStringLiteral("Command6"), QStringLiteral("统计资料"), Frame1);
    Label9 = new VbLabel(QStringLiteral("Label9"), Frame1);
    Label9->setCaption(QStringLiteral("双声道"));
    // The 300 ms refresh; Command1 turns it off when the panel closes.
    Timer1 = new VbTimer(QStringLiteral("Timer1"), 300, this);

    connect(Command1, &VbCommandButton::Click, this, &F::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &F::Command2_Click);
    connect(Command3, &VbCommandButton::Click, this, &F::Command3_Click);
    connect(Command4, &VbCommandButton::Click, this, &F::Command4_Click);
    connect(Command5, &VbCommandButton::Click, this, &F::Command5_Click);
    connect(Command6, &VbCommandButton::Click, this, &F::Command6_Click);
    connect(Check1, &VbCheckBox::Click, this, &F::Check1_Click);
    connect(Slider1, &players::cpvSlider::ValueChanged, this, &F::Slider1_ValueChanged);
    // MouseDown and MouseUp bracket a drag; while a flag is set, Timer1_Timer skips its refresh.
    connect(Slider1, &players::cpvSlider::MouseDown, this, [this](short&) { MixerDragFlag[kReal] = true; });
    connect(Slider1, &players::cpvSlider::MouseUp, this, [this](short&) { MixerDragFlag[kReal] = false; });
    connect(Timer1, &VbTimer::Timer, this, &F::Timer1_Timer);
    for (int i = 0; i < kDragCount - 1; ++i) {
        const Row& row = rows()[i];
        players::cpvSlider* slider = this->*(row.slider);
        slider->installEventFilter(this);
        // Capturing `&row` is sound because it refers into the static table of rows().
        connect(slider, &players::cpvSlider::ValueChanged, this, [this, &row] { lineSliderChanged(row); });
        connect(slider, &players::cpvSlider::MouseDown, this, [this, &row](short&) { MixerDragFlag[row.drag] = true; });
        connect(slider, &players::cpvSlider::MouseUp, this, [this, &row](short&) { MixerDragFlag[row.drag] = false; });
        VbCheckBox* box = this->*(row.mute);
        // The main line's Mute goes through setVolumeMute; the other lines go through setMute for
        // their own line.
        if (row.line == MixerLine::Volume) connect(box, &VbCheckBox::Click, this, &F::chkVolMute_Click);
        else connect(box, &VbCheckBox::Click, this, [this, &row] { lineMuteClicked(row); });
    }
}

void CForm_Spectrum::placeControls()
{
    // Columns step by 975 twips from 150: 150, 1125, … up to 6000 for the seventh, which ends at
    // 6960, inside Frame1's width of 7080.
    resize(DesignSize(kFormW, kFormH));
    PlaceControls(this, kPlaces);
    int left = kLeft;
    for (const Column& c : kColumns) {
        const ControlPlace column[] = {
            {c.captionName, left, 180, 960, 255},
            {c.sliderName, left + 330, 480, 285, 1650},
            {c.percentName, left, 2190, 960, 255},
            {c.muteName, left + 120, 2460, 780, 285},
        };
        PlaceControls(Frame1, column);
        left += kColumn;
    }
}

players::cVolume& CForm_Spectrum::Volume()
{
    // Form_QueryUnload resets this, so the first use after a close makes a fresh cVolume.
    if (!volume_) volume_ = std::make_unique<players::cVolume>();
    return *volume_;
}

// ---------------------------------------------------------------- load, paint, close

void CForm_Spectrum::Form_Load()
{
    setTopmost(true);
    // Only the ranges are read here; the queued paint after the show fills in the levels.
    显示音量();
    chkVolMute->setValue(vbUnchecked);
}

void CForm_Spectrum::showEvent(QShowEvent* e)
{
    VbForm::showEvent(e);
    // The paint handler may create the RealPlayer window: never inside a
    // paint, so it runs just after the panel comes up.
    if (paintQueued_) return;
    // paintQueued_ turns several shows in quick succession into one queued paint, and the QPointer
    // keeps a panel that is gone by then from being touched.
    paintQueued_ = true;
    QPointer<CForm_Spectrum> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || self->isUnloaded()) return;
        self->paintQueued_ = false;
        self->Form_Paint();
    });
}

void CForm_Spectrum::Form_Paint()
{
    RefreshMixerView();
    // RealVideo() may make the RealPlayer window, which is why showEvent queues this call.
    players::RealPlayerControl* ra = RealVideo().RealAudio1;
    Label8->setCaption(QString::number(ra->RealGetVolume()) + QStringLiteral(" %"));
    Slider1->setValue(ra->RealGetVolume());
}

void CForm_Spectrum::Form_QueryUnload(int& cancel, int unloadMode)
{
    (void)cancel;
    (void)unloadMode;
    // cancel is never set, so closing always goes ahead, and the mixer object is dropped with it.
    volume_.reset();
    // Only a RealPlayer that is there: after the exit unloaded it, this
    // close must not make it again.
    if (CRealVideo* rv = FormIfLoaded<CRealVideo>()) {
        rv->RealAudio1->RealSetMute(false);
        rv->RealAudio1->RealSetVolume(100);
    }
}

void CForm_Spectrum::mousePressEvent(QMouseEvent* e)
{
    // With no title bar, a left press anywhere on the form drags it.
    if (e->button() == Qt::LeftButton) core::DragForm(this);
    VbForm::mousePressEvent(e);
}

bool CForm_Spectrum::eventFilter(QObject* watched, QEvent* e)
{
    // A press on a line's slider acts on the line as it is now: one that came
    // since the last refresh (or with no refresh running) gets its range and
    // level before the thumb moves.
    if (e->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < kDragCount - 1; ++i) {
            const Row& r = rows()[i];
            // Only the slider that was pressed matches. A range that has not changed returns
            // false, and the thumb is left as it is.
            if (watched == this->*(r.slider) && takeNewRange(r)) showLine(r);
        }
    }
    if (watched == Frame1) {
        // Clearing every flag on a move over the body means a flag left set, for example with no
        // MouseUp, stops the refresh only until the mouse crosses the body.
        if (e->type() == QEvent::MouseMove) MixerDragFlag.fill(false);
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            core::DragForm(this);
            // Returning true consumes the press, so the frame does not also handle it.
            return true;
        }
    }
    return VbForm::eventFilter(watched, e);
}

// ---------------------------------------------------------------- the lines

QString CForm_Spectrum::PercentText(double share)
{
    // The number format rounds halves away from zero.
    return QString::number(std::llround(share * 100.0)) + u'%';
}

const CForm_Spectrum::Row& CForm_Spectrum::row(DragIndex d) const
{
    // There is no not-found case: d must name one of the six lines, because kReal has no row and
    // would dereference the end.
    return *std::find_if(rows(), rows() + kDragCount - 1, [d](const Row& r) { return r.drag == d; });
}

void CForm_Spectrum::显示音量()
{
    for (DragIndex d : kRowOrder) setRange(row(d));
}

// The slider's range for its line: Max = line maximum / 2 - 10, Min = line
// minimum / 2.
std::pair<int32_t, int32_t> CForm_Spectrum::rangeOf(const Row& row)
{
    players::cVolume& v = Volume();
    // Example: a line with minimum 0 and maximum 65535 gives min 0 and max round32(32757.5) =
    // 32758.
    return {round32(v.Min(row.line) / 2.0), round32(v.Max(row.line) / 2.0 - 10)};
}

void CForm_Spectrum::setRange(const Row& row)
{
    const auto [min, max] = rangeOf(row);
    players::cpvSlider* slider = this->*(row.slider);
    slider->setMax(max);
    slider->setMin(min);
}

bool CForm_Spectrum::takeNewRange(const Row& row)
{
    const auto [min, max] = rangeOf(row);
    players::cpvSlider* slider = this->*(row.slider);
    // If the slider already has this range, nothing is set, and the caller learns that nothing
    // changed.
    if (slider->Min() == min && slider->Max() == max) return false;
    setRange(row);
    return true;
}

void CForm_Spectrum::showLine(const Row& row)
{
    players::cVolume& v = Volume();
    players::cpvSlider* slider = this->*(row.slider);
    const int32_t level = v.Level(row.line);
    // Example: level 30000 gives x = 14990, which is above min 0, so the thumb goes to 14990 and
    // the label shows 30000/65535 as 46%. Level 10 gives x = -5, which is not above 0, so the
    // thumb goes to 5.
    const double x = level / 2.0 - 10;
    slider->setValue(x > slider->Min() ? round32(x) : round32(level / 2.0));
    // A line without a range has no share: the label keeps its text.
    const int32_t max = v.Max(row.line);
    if (max != 0) (this->*(row.percent))->setCaption(PercentText(double(level) / max));
    (this->*(row.mute))->setValue(v.Mute(row.line) ? vbChecked : vbUnchecked);
}

void CForm_Spectrum::RefreshMixerView()
{
    players::Player& player = players::CurrentPlayer();
    // The RealPlayer column follows the current player only when that player has a mixer row.
    if (player.hasMixerRow()) {
        Slider1->setValue(player.volume());
        Label8->setCaption(QString::number(player.volume()) + u'%');
    }
    for (DragIndex d : kRowOrder) {
        // A line that came (or went) since the ranges were read gets its own.
        takeNewRange(row(d));
        showLine(row(d));
    }
}

void CForm_Spectrum::lineSliderChanged(const Row& row)
{
    // A value set by a refresh also arrives here, but with the flag off, so only a held slider
    // writes to the mixer.
    if (!MixerDragFlag[row.drag]) return;
    players::cVolume& v = Volume();
    // The mixer gets twice the thumb value: a thumb at 14990 sets level 29980. The percent label
    // then uses the level read back.
    v.setLevel(row.line, (this->*(row.slider))->Value() * 2);
    const int32_t max = v.Max(row.line);
    if (max != 0) (this->*(row.percent))->setCaption(PercentText(double(v.Level(row.line)) / max));
}

void CForm_Spectrum::lineMuteClicked(const Row& row)
{
    Volume().setMute(row.line, (this->*(row.mute))->Value() == vbChecked);
}

void CForm_Spectrum::chkVolMute_Click() { Volume().setVolumeMute(chkVolMute->Value() == vbChecked); }

void CForm_Spectrum::Timer1_Timer()
{
    if (!isVisible()) return;
    // While any slider is held, the refresh is skipped so the thumb is not moved under the mouse.
    for (bool held : MixerDragFlag)
        if (held) return;
    RefreshMixerView();
}

// ---------------------------------------------------------------- the RealPlayer's row

void CForm_Spectrum::Slider1_ValueChanged()
{
    players::RealPlayerControl* ra = RealVideo().RealAudio1;
    // The value is clamped to 16 bits for RealSetVolume; the design range -1..100 lies inside it.
    // The label shows the volume the control reports back.
    ra->RealSetVolume(int16_t(std::clamp<int32_t>(Slider1->Value(), INT16_MIN, INT16_MAX)));
    Label8->setCaption(QString::number(ra->RealGetVolume()) + u'%');
}

void CForm_Spectrum::Check1_Click()
{
    players::Player& player = players::CurrentPlayer();
    // When the current player has no mixer row, the click changes nothing but the box.
    if (player.hasMixerRow()) player.setMuted(Check1->Value() == vbChecked);
}

void CForm_Spectrum::Command5_Click() { RealVideo().RealAudio1->RealShowPreferences(); }

void CForm_Spectrum::Command6_Click()
{
    players::Player& player = players::CurrentPlayer();
    if (player.hasMixerRow()) player.showStatistics();
}

// ---------------------------------------------------------------- buttons

void CForm_Spectrum::Command1_Click()
{
    // The panel is hidden rather than unloaded, so it and its mixer object stay for the next show.
    Hide();
    Timer1->setEnabled(false);
    core::Place().slideIn();
}

void CForm_Spectrum::applyChannels(int32_t left, int32_t right, const QString& label, core::PlayPanel::Channels ticked)
{
    // Each value is cast to 16 bits and then made unsigned for the wave mapper: 12 keeps a channel
    // sounding and 0 silences it.
    LFVolue::SetChannelVolume(LFVolue::IntegerToUnsigned(int16_t(left)), LFVolue::IntegerToUnsigned(int16_t(right)),
                              LFVolue::kWaveMapper);
    Label9->setCaption(label);
    // The panel's channel ticks follow which side is above zero: Command2's (12, 0) gives
    // showChannels(Left, true, false).
    core::Panel().showChannels(ticked, left > 0, right > 0);
}

// The low word is the left channel: "左声道" keeps the left one sounding.
using Channels = core::PlayPanel::Channels;
void CForm_Spectrum::Command2_Click() { applyChannels(12, 0, QStringLiteral("左声道"), Channels::Left); }
// Both channels get the same 12, so the balance is centred, as the label says.
void CForm_Spectrum::Command3_Click() { applyChannels(12, 12, QStringLiteral("双声道 平衡：中"), Channels::Both); }
void CForm_Spectrum::Command4_Click() { applyChannels(0, 12, QStringLiteral("右声道"), Channels::Right); }
