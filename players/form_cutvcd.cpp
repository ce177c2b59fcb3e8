/*
 * Lets the user mark a byte range of a .dat film while it plays in Form_MMPlayer, and copies that
 * range into a new file. The browse buttons fill the source and target fields through the common
 * dialog Cog1. The two "get" buttons turn the player's position into a byte offset with
 * playedOffset: one fills the start field, the other fills the length as end minus start.
 * Command3_Click stops continuous play, checks every field, and hands the range to
 * players::CopyVcdRange, putting the outcome or the reason in the hint line Label7. Most handlers
 * clear that line first, so an old message does not stay under a new action.
 */
#include "players/form_cutvcd.h"

#include "core/maincommands.h"
#include "platform/events.h"
#include "platform/placetable.h"
#include "platform/settings.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"
#include "platform/vbdialogs.h"
#include "platform/vbinputs.h"
#include "players/cutvcd.h"
#include "players/form_mmplayer.h"
#include "players/mediaplayercontrol.h"

#include <QFileInfo>

using namespace platform;

CForm_CutVCD& Form_CutVCD() { return LoadForm<CForm_CutVCD>(); }

namespace {

// The filter is in common-dialog form: a description and a pattern split by "|".
const QString kDatFilter = QStringLiteral("vcd影碟文件(*.dat)|*.dat");
const QString kFillInEverything = QStringLiteral("请依次输入正确的信息,不要有所遗漏!");

// Design places in twips: the fields in five rows of label, field and
// button, the progress bar and the hint line below them, then the two
// buttons that act.
constexpr ControlPlace kPlaces[] = {
    {"Label1", 180, 210, 2100, 300},  {"Text1", 2310, 150, 4500, 360},  {"Command1", 6930, 135, 1620, 390},
    {"Label2", 180, 690, 2100, 300},  {"Label6", 2310, 690, 4500, 300},
    {"Label3", 180, 1140, 2100, 300}, {"Text2", 2310, 1080, 4500, 360}, {"Command4", 6930, 1065, 1620, 390},
    {"Label4", 180, 1620, 2100, 300}, {"Text3", 2310, 1560, 4500, 360}, {"Command5", 6930, 1545, 1620, 390},
    {"Label5", 180, 2100, 2100, 300}, {"Text4", 2310, 2040, 4500, 360}, {"Command2", 6930, 2025, 1620, 390},
    {"Ba1", 180, 2580, 8370, 270},    {"Label7", 180, 2940, 8370, 300},
    {"Command3", 5250, 3360, 1620, 420}, {"Command6", 6930, 3360, 1620, 420},
};
// The form's size in twips, which buildControls turns into a window size through DesignSize.
constexpr int kFormW = 8730;
constexpr int kFormH = 3960;

} // namespace

CForm_CutVCD::CForm_CutVCD()
{
    setObjectName(QStringLiteral("Form_CutVCD"));
    buildControls();
}

CForm_CutVCD::~CForm_CutVCD() = default;

void CForm_CutVCD::buildControls()
{
    auto label = [this](const char* name, const char* caption) {
        auto* l = new VbLabel(QString::fromUtf8(name), this);
        l->setCaption(QString::fromUtf8(caption));
        return l;
    };
    // A field's accessible name is its label's caption without the colon, so it is announced by
    // the label's words.
    auto field = [this](const char* name, const QString& describedBy, const char* text) {
        auto* t = new VbTextBox(QString::fromUtf8(name), this);
        t->setAccessibleName(QString(describedBy).remove(u':'));
        t->setTextVb(QString::fromUtf8(text));
        return t;
    };
    auto button = [this](const char* name, const char* caption) {
        return new VbCommandButton(QString::fromUtf8(name), QString::fromUtf8(caption), this);
    };
    Label1 = label("Label1", "影音文件名称:");
    Text1 = field("Text1", Label1->Caption(), "");
    Label2 = label("Label2", "影音文件总长度:");
    Label6 = label("Label6", "");
    Label3 = label("Label3", "截取起始位置:");
    // Start and length begin as "0", which FieldNumber accepts, so an untouched length reaches
    // CopyVcdRange as 0.
    Text2 = field("Text2", Label3->Caption(), "0");
    Label4 = label("Label4", "截取长度:");
    Text3 = field("Text3", Label4->Caption(), "0");
    Label5 = label("Label5", "截取后文件保存路径:");
    Text4 = field("Text4", Label5->Caption(), "");
    Label7 = label("Label7", "提示");
    // A long path may not fit the hint line: it ends in "…", and the whole
    // text shows over it.
    Label7->setElideMode(Qt::ElideRight);
    // Each new caption also becomes the tooltip, so an elided path can be read in full.
    connect(Label7, &VbLabel::CaptionChanged, Label7, &VbLabel::setToolTipText);
    Command1 = button("Command1", "浏览(＊.dat)");
    Command2 = button("Command2", "保存为(＊.dat)");
    Command3 = button("Command3", "开始截取");
    Command4 = button("Command4", "获取截取起点");
    Command5 = button("Command5", "获取截取终点");
    Command6 = button("Command6", "关闭");
    Cog1 = new VbCommonDialog(QStringLiteral("Cog1"), this);
    Ba1 = new VbProgressBar(QStringLiteral("Ba1"), this);
    Ba1->setAccessibleName(QStringLiteral("截取进度"));
    Ba1->setVisible(false);

    // The window is sized before the controls are placed; both come from design values in twips.
    resize(DesignSize(kFormW, kFormH));
    PlaceControls(this, kPlaces);

    connect(Command1, &VbCommandButton::Click, this, &CForm_CutVCD::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &CForm_CutVCD::Command2_Click);
    connect(Command3, &VbCommandButton::Click, this, &CForm_CutVCD::Command3_Click);
    connect(Command4, &VbCommandButton::Click, this, &CForm_CutVCD::Command4_Click);
    connect(Command5, &VbCommandButton::Click, this, &CForm_CutVCD::Command5_Click);
    connect(Command6, &VbCommandButton::Click, this, &CForm_CutVCD::Command6_Click);
}

void CForm_CutVCD::Form_Load()
{
    // Kept topmost, like the player window, which sets its own stay-on-top flag.
    setTopmost(true);
    setCaption(ProgramTitle() + QStringLiteral("截取VCD"));
}

std::optional<int64_t> CForm_CutVCD::FieldNumber(const QString& text)
{
    // Only ASCII digits pass after trimming: " 42 " gives 42, while "-5", "+5", "4 2" and "1e3"
    // give none. A run of digits too large for toLongLong also gives none.
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9') return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return int64_t(v);
}

std::optional<double> CForm_CutVCD::playedOffset() const
{
    const players::MediaPlayerControl* mp = Form_MMPlayer().MPlayer1;
    const QString file = mp->MPFileName();
    const double duration = mp->MPDuration();
    // Without a clip, or before its length is known, there is no position to take.
    if (file.isEmpty() || !(duration > 0)) return std::nullopt;
    // Scales the position by file size over duration, assuming an even byte rate: at 25 s of a 100
    // s clip in a 52428800-byte file the offset is 13107200.
    return mp->MPCurrentPosition() * double(QFileInfo(file).size()) / duration;
}

// ---------------------------------------------------------------- commands

void CForm_CutVCD::Command1_Click()
{
    // Hold keeps the window while the modal dialog runs; the window may be unloaded meanwhile,
    // which the check after the dialog catches.
    Hold hold(*this);
    // FileName is cleared first, so a cancelled dialog leaves it empty and the field stays as it
    // was.
    Cog1->FileName.clear();
    Cog1->Filter = kDatFilter;
    Cog1->ShowOpen();
    if (isUnloaded() || Cog1->FileName.isEmpty()) return;
    Text1->setTextVb(Cog1->FileName);
    // The size is shown in whole megabytes, with halves going to the even number: 1.5 MB shows 2,
    // and 2.5 MB also shows 2.
    const double mb = double(QFileInfo(Cog1->FileName).size()) / 1048576.0;
    Label6->setCaption(QString::number(int64_t(vb::RoundHalfEven(mb))) + QStringLiteral("MB"));
}

void CForm_CutVCD::Command2_Click()
{
    Hold hold(*this);
    Label7->setCaption(QString());
    // A target is asked for only once a source has been chosen.
    if (Text1->Text().isEmpty()) {
        Label7->setCaption(QStringLiteral("请首先选择一个被截取的文件!"));
        return;
    }
    Cog1->FileName.clear();
    Cog1->Filter = kDatFilter;
    Cog1->ShowSave();
    if (isUnloaded() || Cog1->FileName.isEmpty()) return;
    Text4->setTextVb(Cog1->FileName);
}

void CForm_CutVCD::Command4_Click()
{
    Label7->setCaption(QString());
    // Without a clip or a known length, the start field stays as it is and no hint is shown.
    if (const std::optional<double> at = playedOffset())
        Text2->setTextVb(QString::number(int64_t(vb::RoundHalfEven(*at))));
}

void CForm_CutVCD::Command5_Click()
{
    Label7->setCaption(QString());
    const std::optional<double> at = playedOffset();
    if (!at) return;
    const std::optional<int64_t> from = FieldNumber(Text2->Text());
    if (!from) {
        Label7->setCaption(kFillInEverything);
        return;
    }
    // Example: start 1000 and end offset 5000.4 give a length of 4000. An end at or before the
    // start rounds below 1 and resets the length to "0".
    const int64_t d = int64_t(vb::RoundHalfEven(*at - double(*from)));
    if (d < 1) {
        Text3->setTextVb(QStringLiteral("0"));
        Label7->setCaption(QStringLiteral("终点必须大于起点,请重新获取!"));
        return;
    }
    Text3->setTextVb(QString::number(d));
}

void CForm_CutVCD::Command3_Click()
{
    // cutting_ stays set for the whole cut, so a second call that arrives meanwhile returns
    // without doing anything.
    ReentryGuard guard(cutting_);
    if (!guard) return;
    Hold hold(*this);
    // The players let go of the film first.
    core::RunMainCommand(core::MainCommand::StopContinuousPlay);
    // Running the main command may unload this window, so this is checked before any field is
    // read.
    if (isUnloaded()) return;
    Label7->setCaption(QString());
    const std::optional<int64_t> start = FieldNumber(Text2->Text());
    const std::optional<int64_t> length = FieldNumber(Text3->Text());
    // All four fields are checked together; a length of 0 passes this check.
    if (Text1->Text().isEmpty() || Text4->Text().isEmpty() || !start || !length) {
        Label7->setCaption(kFillInEverything);
        return;
    }
    QString why;
    const bool done = players::CopyVcdRange(Text1->Text(), *start, *length, Text4->Text(), &why);
    // The window may be gone once the copy returns; its hint line is then left alone.
    if (isUnloaded()) return;
    // A failure the system gave a reason for says which file and why.
    Label7->setCaption(done ? QStringLiteral("提示信息:文件截取操作已经圆满完成!") : QStringLiteral("提示信息:") + why);
}

// Closes the cutter by unloading it.
void CForm_CutVCD::Command6_Click() { Unload(); }
