/*
 * Drives an audio CD through MCI command strings sent under the alias "cd". Form_Load installs the
 * window's own CdAudioEngine as the CD output and opens the device on the drive of
 * PS().CurrentPath. The buttons send play, pause, stop, seek and door commands, and Form_Unload
 * stops and closes everything. Replies are read through ask into the shared CdMciReturnBuffer and
 * parsed by numberOf, which takes only leading digits. Every 500 ms Timer1_Timer reads the tmsf
 * position and fills the play panel; when the disc has left the item's track, or has stopped on
 * its own, it unloads the window and lets the play list repeat or advance.
 */
#include "players/form_cd.h"

#include "core/fileroutines.h"
#include "core/playbackstate.h"
#include "core/playpanel.h"
#include "core/playroad.h"
#include "platform/mci.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbstr.h"
#include "players/cdaudioengine.h"

using namespace platform;
using core::PS;

CForm_CD& Form_CD() { return LoadForm<CForm_CD>(); }

namespace {

// The reply capacity that ask passes to mciSendString along with CdMciReturnBuffer.
constexpr int kReplyLength = 255;

// The window's design, in pixels.
struct Place {
    const char* name;
    int x, y, w, h;
};
// The constructor looks each entry up by object name, so an entry whose name matches no child is
// skipped silently.
constexpr Place kPlaces[] = {
    {"Label1", 8, 10, 190, 18},  {"CD", 206, 6, 70, 26},        {"Command1", 8, 40, 66, 26},
    {"Command2", 78, 40, 66, 26}, {"Command3", 148, 40, 66, 26}, {"Command4", 218, 40, 66, 26},
    {"Command5", 8, 72, 66, 26},  {"Command6", 78, 72, 66, 26},  {"Command7", 148, 72, 66, 26},
};
constexpr int kWidth = 292, kHeight = 106;

// The leading digits of a reply piece as a number (0 when none).
int numberOf(const QString& text)
{
    // Stops at the first non-digit, so "12:04:30:00" gives 12, "05 " gives 5, and an empty reply
    // gives 0.
    int n = 0;
    for (QChar c : text) {
        if (!c.isDigit()) break;
        n = n * 10 + c.digitValue();
    }
    return n;
}

// Pads to two digits with a leading zero: 7 gives "07", 12 stays "12", and 123 keeps all three
// digits.
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

} // namespace

CForm_CD::CForm_CD()
{
    setObjectName(QStringLiteral("Form_CD"));
    setCaption(QStringLiteral("Form_CD"));
    // Each button takes its caption as its accessible name; the CD button's caption is empty here
    // and later shows the drive, so it is named "CD" below.
    auto button = [this](const char* name, const char* caption) {
        auto* b = new VbCommandButton(QString::fromLatin1(name), QString::fromLatin1(caption), this);
        b->setAccessibleName(QString::fromLatin1(caption));
        return b;
    };
    Command1 = button("Command1", "<<Track");
    Command2 = button("Command2", "Play");
    Command3 = button("Command3", "Track>>");
    Command4 = button("Command4", "Pause");
    Command5 = button("Command5", "Stop");
    Command6 = button("Command6", "Eject");
    Command7 = button("Command7", "Close");
    CD = button("CD", "");
    CD->setAccessibleName(QStringLiteral("CD"));
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("Available Audio CD Drives"));
    // Geometry is applied only after every control exists, because findChild finds only children
    // already parented to this window.
    for (const Place& p : kPlaces)
        if (QWidget* w = findChild<QWidget*>(QString::fromLatin1(p.name))) w->setGeometry(p.x, p.y, p.w, p.h);
    setFixedSize(kWidth, kHeight);
    Timer1 = new VbTimer(QStringLiteral("Timer1"), 500, this);

    connect(Command1, &VbCommandButton::Click, this, &CForm_CD::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &CForm_CD::Command2_Click);
    connect(Command3, &VbCommandButton::Click, this, &CForm_CD::Command3_Click);
    connect(Command4, &VbCommandButton::Click, this, &CForm_CD::Command4_Click);
    connect(Command5, &VbCommandButton::Click, this, &CForm_CD::Command5_Click);
    connect(Command6, &VbCommandButton::Click, this, &CForm_CD::Command6_Click);
    connect(Command7, &VbCommandButton::Click, this, &CForm_CD::Command7_Click);
    connect(CD, &VbCommandButton::Click, this, &CForm_CD::CD_Click);
    connect(Timer1, &VbTimer::Timer, this, &CForm_CD::Timer1_Timer);
}

CForm_CD::~CForm_CD()
{
    // The output is cleared only while it is still this window's engine, so an output installed by
    // anything else is left alone.
    if (audio_ && CdAudioOutputInUse() == audio_.get()) SetCdAudioOutput(nullptr);
}

// ---------------------------------------------------------------- MCI

int CForm_CD::send(const QString& command)
{
    // The buffer of length 0 takes no reply; only the MCI return code comes back.
    QString none;
    return mciSendString(command, &none, 0);
}

QString CForm_CD::ask(const QString& command)
{
    // The reply lands in the shared CdMciReturnBuffer, so each ask overwrites the previous reply;
    // callers keep the returned copy.
    mciSendString(command, &CdMciReturnBuffer, kReplyLength);
    return CdMciReturnBuffer;
}

QString CForm_CD::trackText()
{
    const QString& path = PS().CurrentPath;
    // Mid counts from 1 here: for "D:\Track02.cda" (14 characters) it starts at character 9 and
    // yields "02", the track used in the play and length commands.
    return vb::Mid(path, path.size() - 5, 2);
}

void CForm_CD::openDevice()
{
    // The first three characters give the drive root, e.g. "D:\". The tmsf time format set next is
    // what Timer1_Timer's fixed-column parsing and the bare track numbers in play commands rely
    // on.
    openDrive_ = vb::Left(PS().CurrentPath, 3);
    send(QStringLiteral("open  ") + openDrive_ + QStringLiteral(" type cdaudio alias cd wait shareable"));
    send(QStringLiteral("set cd time format tmsf"));
    CD->setCaption(vb::Left(openDrive_, 2));
}

void CForm_CD::reportState(const QString& state) { PS().CurrentPlayState = state; }

// ---------------------------------------------------------------- load and unload

void CForm_CD::Form_Load()
{
    core::ListCdDrives();
    // The engine is created and installed as the CD output before the device opens, and it lives
    // until Form_Unload resets it.
    audio_ = std::make_unique<players::CdAudioEngine>();
    SetCdAudioOutput(audio_.get());
    openDevice();
    PS().CdPlayerActive = true;
}

void CForm_CD::Form_Unload(int& cancel)
{
    (void)cancel;
    // The timer stops first, so no tick queries the device while it is being closed.
    Timer1->setEnabled(false);
    PS().CdPlayerActive = false;
    send(QStringLiteral("stop cd"));
    send(QStringLiteral("close cd"));
    send(QStringLiteral("close all"));
    reportState(core::PS_STOPPED);
    // The output is withdrawn before the engine is destroyed, so it is never left pointing at a
    // freed engine.
    if (CdAudioOutputInUse() == audio_.get()) SetCdAudioOutput(nullptr);
    audio_.reset();
}

// ---------------------------------------------------------------- commands

void CForm_CD::Command2_Click()
{
    // An item of another drive: the device goes there first.
    if (vb::Left(PS().CurrentPath, 3).compare(openDrive_, Qt::CaseInsensitive) != 0) UpDate_Cds();
    // For example "play cd from 02"; with tmsf set, a bare number means the start of that track.
    send(QStringLiteral("play cd from ") + trackText());
    reportState(core::PS_PLAYING);
}

void CForm_CD::Command4_Click()
{
    send(QStringLiteral("pause cd wait"));
    reportState(core::PS_PAUSED);
}

void CForm_CD::Command5_Click()
{
    send(QStringLiteral("stop cd wait"));
    // After the stop the device seeks to track 1, so the next play without a track starts at the
    // disc's beginning.
    send(QStringLiteral("seek cd to 1 wait"));
    reportState(core::PS_STOPPED);
}

void CForm_CD::Command6_Click()
{
    send(QStringLiteral("set cd door open wait"));
    reportState(core::PS_STOPPED);
}

void CForm_CD::Command7_Click()
{
    // The mode reply starts with "open" only while the door is open; a closed door gets no
    // command.
    if (ask(QStringLiteral("status cd mode")).startsWith(QLatin1String("open")))
        send(QStringLiteral("set cd door closed wait"));
    reportState(core::PS_STOPPED);
}

void CForm_CD::Command1_Click()
{
    const int current = numberOf(ask(QStringLiteral("status cd current track")));
    const int count = numberOf(ask(QStringLiteral("status cd number of tracks wait")));
    const bool playing = ask(QStringLiteral("status cd mode")).startsWith(QLatin1String("playing"));
    // Wraps backward: on track 1 of 12 the target is 12, and on track 5 it is 4. While playing,
    // the target plays at once; otherwise the device only seeks there.
    const int target = current == 1 ? count : current - 1;
    send((playing ? QStringLiteral("play cd from ") : QStringLiteral("seek cd to ")) + QString::number(target));
}

void CForm_CD::Command3_Click()
{
    const int current = numberOf(ask(QStringLiteral("status cd current track")));
    const int count = numberOf(ask(QStringLiteral("status cd number of tracks wait")));
    const bool playing = ask(QStringLiteral("status cd mode")).startsWith(QLatin1String("playing"));
    // Wraps forward: on track 12 of 12 the target is 1, and on track 5 it is 6.
    const int target = current == count ? 1 : current + 1;
    send((playing ? QStringLiteral("play cd from ") : QStringLiteral("seek cd to ")) + QString::number(target));
}

void CForm_CD::CD_Click() { UpDate_Cds(); }

void CForm_CD::UpDate_Cds()
{
    // The device is stopped and closed first, so openDevice can reuse the alias "cd" on the drive
    // of the current item.
    send(QStringLiteral("stop cd"));
    send(QStringLiteral("close cd"));
    openDevice();
}

// ---------------------------------------------------------------- the 500 ms report

void CForm_CD::Timer1_Timer()
{
    // Ticks still queued after unloading find the window gone and do nothing.
    if (isUnloaded()) return;
    core::PlaybackState& s = PS();
    s.CdPlayerActive = true;
    // No sound device: the track was never heard, which is no end of it.
    // Playback stops here; every further track would go the same way.
    if (audio_ && audio_->soundDeviceFailed()) {
        Timer1->setEnabled(false);
        send(QStringLiteral("stop cd wait"));
        reportState(core::PS_STOPPED);
        core::PlayerHasNoSoundDevice();
        return;
    }
    // Without a disc nothing is reported and the item does not end.
    if (!ask(QStringLiteral("status cd media present")).startsWith(QLatin1String("true"))) return;

    const QString position = ask(QStringLiteral("status cd position"));
    if (position.isEmpty()) return;  // nothing known this time
    // The tmsf reply is read by fixed columns: "02:01:30:00" gives track 2, minute 1 and second
    // 30, so CdPositionSeconds is 90. Frames are ignored.
    const int t = numberOf(position.mid(0, 2));
    const int m = numberOf(position.mid(3, 2));
    const int sec = numberOf(position.mid(6, 2));
    CdPositionSeconds = sec + 60 * m;
    core::PlayPanel& panel = core::Panel();
    panel.showPosition(two(t) + QStringLiteral("| ") + two(m) + u':' + two(sec));

    // The item is over when the disc has moved on to another track, or when
    // it stopped by itself while the item plays (it played out its last
    // audio track, or up to a data track).
    const bool movedOn = position.left(2) != trackText();
    const bool playedOut = s.CurrentPlayState == core::PS_PLAYING &&
                           ask(QStringLiteral("status cd mode")).startsWith(QLatin1String("stopped"));
    if (movedOn || playedOut) {
        // Hold keeps the window in existence while Unload and the play routine below run.
        Hold hold(*this);
        Unload();
        if (s.RepeatCurrentItem) {
            core::PlayCurrentItem();
        } else if (s.ContinuousPlay) {
            s.CurrentIndex += 1;
            core::PlayCurrentItem();
        }
        return;
    }

    // For example "status cd track 02 length", whose reply "04:05:20" (minutes, seconds, frames)
    // gives CdTrackSeconds 245.
    const QString length = ask(QStringLiteral("status cd track ") + trackText() + QStringLiteral(" length"));
    const int lm = numberOf(length.mid(0, 2));
    const int ls = numberOf(length.mid(3, 2));
    CdTrackSeconds = ls + 60 * lm;
    // The length is shown under the position's track number, e.g. "02| 04:05".
    panel.showLength(two(t) + QStringLiteral("| ") + two(lm) + u':' + two(ls));
    panel.showSeekBar(CdTrackSeconds, CdPositionSeconds);
    panel.showPlayState();
}
