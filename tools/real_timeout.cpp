/*
 * Runs the shutdown-timer dialog. The user picks an action with Option1 or Option2 (stored as
 * ShutdownTimerAction false or true), enters hours and minutes, and then arms or cancels the timer
 * kept in core::PS(). Form_Load fills the boxes from the stored state, using the remaining minutes
 * when the timer is armed. Command1_Click checks both boxes through ReadNumber and vb::ToInteger,
 * stores action, total minutes and start tick, then unloads. A box that loses focus holding text
 * that is not a number is reset to 0. The dialog is topmost and unloads itself as soon as it is no
 * longer the active window.
 */
#include "tools/real_timeout.h"
#include "core/mainwindowplace.h"
#include "core/playbackstate.h"
#include "platform/tick.h"
#include "platform/uilanguage.h"
#include "platform/vb.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

using namespace platform;

namespace {

void fixBox(VbTextBox* box)
{
    double v = 0;
    // Only text that is not a number ("", "abc", "1,5" in the C locale) is replaced by "0".
    // Negative or fractional numbers stay as typed; their range is checked in Command1_Click.
    if (!CReal_TimeOut::ReadNumber(box->Text(), &v)) box->setTextVb(QStringLiteral("0"));
}

// The state line's texts, and what a screen reader says for them in the
// English interface (the dialog shows its design captions in both).
struct StateText {
    const char* shown;
    const char* english;
};
constexpr StateText kOff{"未开启", "Timer off"};
constexpr StateText kArmed{"正在定时。。。", "Timer running..."};
constexpr StateText kOutOfRange{"定时长度超出范围！", "Timer length out of range!"};

// A state in the state line, which a screen reader speaks as its caption,
// or in the English interface as its English.
void showState(VbLabel* label, const StateText& text)
{
    label->setCaption(QString::fromUtf8(text.shown));
    label->setAccessibleName(CurrentUiLanguage() == UiLanguage::English ? QString::fromUtf8(text.english) : QString());
}

} // namespace

CReal_TimeOut::CReal_TimeOut()
{
    setObjectName(QStringLiteral("Real_TimeOut"));
    setCaption(QStringLiteral("定时"));
    buildControls();
}

void CReal_TimeOut::buildControls()
{
    Frame1 = new VbFrame(QStringLiteral("Frame1"), this);
    Frame1->setCaption(QStringLiteral("选择种类"));
    Option1 = new VbOptionButton(QStringLiteral("Option1"), QStringLiteral("定时关闭《奎维拉》"), Frame1);
    Option2 = new VbOptionButton(QStringLiteral("Option2"), QStringLiteral("定时关闭计算机"), Frame1);
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("输入定时长度："));
    Text1 = new VbTextBox(QStringLiteral("Text1"), this);
    Text1->setTextVb(QStringLiteral("0"));
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Label2->setCaption(QStringLiteral("小时"));
    Text2 = new VbTextBox(QStringLiteral("Text2"), this);
    Text2->setTextVb(QStringLiteral("0"));
    Label3 = new VbLabel(QStringLiteral("Label3"), this);
    Label3->setCaption(QStringLiteral("分钟"));
    Label4 = new VbLabel(QStringLiteral("Label4"), this);
    Label4->setCaption(QStringLiteral("定时状态："));
    Label5 = new VbLabel(QStringLiteral("Label5"), this);
    showState(Label5, kOff);
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("开始定时"), this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("取消定时"), this);
    Command3 = new VbCommandButton(QStringLiteral("Command3"), QStringLiteral("关闭"), this);
    Picture1 = new VbPictureBox(QStringLiteral("Picture1"), this);
    Picture1->setFixedSize(36, 36);

    // Enter in a box arms, as a click on Command1 does.
    Command1->setDefault(true);
    connect(Text1, &QLineEdit::returnPressed, this, &CReal_TimeOut::Command1_Click);
    connect(Text2, &QLineEdit::returnPressed, this, &CReal_TimeOut::Command1_Click);
    Label1->setBuddy(Text1);
    Text1->setAccessibleName(QStringLiteral("小时"));
    Text2->setAccessibleName(QStringLiteral("分钟"));
    Picture1->setAccessibleName(QStringLiteral("奎维拉"));
    for (QWidget* b : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2)}) {
        b->setMaximumWidth(80);
        // The filter catches focus loss on both boxes so that fixBox runs for them (see
        // eventFilter).
        b->installEventFilter(this);
    }
    Text1->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    Text2->setInputMethodHints(Qt::ImhFormattedNumbersOnly);

    connect(Command1, &VbCommandButton::Click, this, &CReal_TimeOut::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &CReal_TimeOut::Command2_Click);
    connect(Command3, &VbCommandButton::Click, this, &CReal_TimeOut::Command3_Click);

    auto* options = new QVBoxLayout(Frame1);
    options->addWidget(Option1);
    options->addWidget(Option2);
    auto* top = new QHBoxLayout;
    top->addWidget(Frame1, 1);
    top->addWidget(Picture1, 0, Qt::AlignTop);
    auto* length = new QHBoxLayout;
    length->addWidget(Label1);
    length->addWidget(Text1);
    length->addWidget(Label2);
    length->addWidget(Text2);
    length->addWidget(Label3);
    length->addStretch(1);
    auto* state = new QHBoxLayout;
    state->addWidget(Label4);
    state->addWidget(Label5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(length);
    v->addLayout(state);
    v->addLayout(buttons);
    // The window keeps its laid-out size, at least 300 wide, and cannot be resized.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}

bool CReal_TimeOut::ReadNumber(const QString& text, double* value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // Digit groups ("1,5") are no number: they would read as fifteen.
    QLocale c = QLocale::c();
    QLocale system = QLocale::system();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    system.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    // The C locale is tried first, so "1.5" reads in any locale. The system locale comes second,
    // so where the comma is the decimal mark "1,5" reads as 1.5. Infinities and NaN are refused by
    // the finiteness check.
    double v = c.toDouble(t, &ok);
    if (!ok) v = system.toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

void CReal_TimeOut::Form_Load()
{
    setTopmost(true);
    const QIcon icon = core::Place().icon();
    if (!icon.isNull()) {
        setWindowIcon(icon);
        Picture1->setPicture(icon.pixmap(32, 32));
    }
    const core::PlaybackState& s = core::PS();
    // An unset ShutdownTimerAction selects Option1, a set one selects Option2.
    if (!s.ShutdownTimerAction) Option1->setValue(true);
    else Option2->setValue(true);

    int m = 0;
    if (!s.ShutdownTimerArmed) {
        showState(Label5, kOff);
        m = vb::ClampInteger(s.ShutdownTimerMinutes);
    } else {
        showState(Label5, kArmed);
        // The remaining time is the stored length minus the minutes since the start tick, rounded.
        // For example, 90 minutes armed 30.4 minutes ago gives 59.6, which rounds to 60.
        m = vb::ClampInteger(vb::RoundToInt(static_cast<double>(s.ShutdownTimerMinutes) -
                                            MinutesSinceSystemTick(s.ShutdownTimerStartTick)));
    }
    // Values below 61 show as minutes only: 60 gives 0 h 60 min, while 61 gives 1 h 1 min and 125
    // gives 2 h 5 min. A negative remaining time also falls in this branch.
    if (m < 61) {
        Text1->setTextVb(QStringLiteral("0"));
        Text2->setTextVb(QString::number(m));
    } else {
        Text1->setTextVb(QString::number(m / 60));
        Text2->setTextVb(QString::number(m - 60 * (m / 60)));
    }
}

void CReal_TimeOut::Text1_LostFocus() { fixBox(Text1); }
void CReal_TimeOut::Text2_LostFocus() { fixBox(Text2); }

void CReal_TimeOut::Command1_Click()
{
    // Enter or a click without a focus change still reads numbers.
    Text1_LostFocus();
    Text2_LostFocus();
    double h = 0;
    double n = 0;
    // The return values are ignored because fixBox has just made both boxes readable; h and n stay
    // 0 otherwise.
    ReadNumber(Text1->Text(), &h);
    ReadNumber(Text2->Text(), &n);
    const std::optional<int16_t> hours = vb::ToInteger(h);
    const std::optional<int16_t> minutes = vb::ToInteger(n);
    // Missing or negative hours put the focus in Text1 and show the out-of-range state. Missing or
    // negative minutes do the same for Text2.
    if (!hours || h < 0) return refuse(Text1, false);
    if (!minutes || n < 0) return refuse(Text2, false);
    const int total = *hours * 60 + *minutes;
    // Both boxes at 0 give a total of 0, which is refused silently with just the focus in Text2. A
    // total above kMaxMinutes shows the out-of-range state.
    if (total < 1 || total > kMaxMinutes) return refuse(Text2, h == 0 && n == 0);
    core::PlaybackState& s = core::PS();
    if (Option1->Value()) s.ShutdownTimerAction = false;
    if (Option2->Value()) s.ShutdownTimerAction = true;
    s.ShutdownTimerMinutes = total;
    // The start tick is stored with the length so that the remaining time can be worked out later,
    // as Form_Load does.
    s.ShutdownTimerStartTick = SystemTickCount();
    s.ShutdownTimerArmed = true;
    Unload();
}

void CReal_TimeOut::refuse(VbTextBox* box, bool silently)
{
    box->setFocus();
    if (silently) return;
    // The state label's fore colour is changed before the out-of-range text is shown.
    Label5->setForeColor(255);
    showState(Label5, kOutOfRange);
}

void CReal_TimeOut::Command2_Click()
{
    // Cancelling only disarms. Length and action stay stored, so the next Form_Load shows the old
    // length.
    core::PS().ShutdownTimerArmed = false;
    Unload();
}

void CReal_TimeOut::Command3_Click() { Unload(); }

bool CReal_TimeOut::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusOut) {
        // Any FocusOut on either box runs its check; the event then goes on to the base filter.
        if (watched == Text1) Text1_LostFocus();
        else if (watched == Text2) Text2_LostFocus();
    }
    return VbForm::eventFilter(watched, e);
}

void CReal_TimeOut::changeEvent(QEvent* e)
{
    // The base handler runs first. The unload is skipped while the form is hidden or already
    // unloaded.
    VbForm::changeEvent(e);
    // The dialog closes as soon as it loses activation.
    if (e->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow() && !isUnloaded()) Unload();
}
