#include "players/lightoutput.h"

#include "players/enginepreload.h"
#include "players/lightaudio.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace players {

namespace {
// A report comes this long after the second it shows has begun, so that it
// shows that second and not the end of the one before.
constexpr int kReadoutLateMs = 20;
// Reports come at least this far apart at any speed, and about a second
// apart at the most.
constexpr int kReadoutMinMs = 100;
constexpr int kReadoutMaxMs = 1000 + kReadoutLateMs;
} // namespace

LightOutput::LightOutput(Events& events, const OutputLevels& levels, double speed)
    : events_(events), levels_(levels), speed_(speed)
{
    readout_.setSingleShot(true);
    readout_.setTimerType(Qt::PreciseTimer);
    connect(&readout_, &QTimer::timeout, this, [this] { readout(); });
}

LightOutput::~LightOutput()
{
    if (audio_) audio_->setWake({});
}

template <class F>
void LightOutput::later(F f)
{
    QMetaObject::invokeMethod(
        this,
        [this, gen = generation_, f] {
            if (generation_ == gen) f();
        },
        Qt::QueuedConnection);
}

OutputOpen LightOutput::open(const core::PlaySource& source, const OpenOptions& options)
{
    ++generation_;
    active_ = false;
    readout_.stop();
    if (!LightAudio::Plays(source)) {
        if (audio_) audio_->close();
        return {};
    }
    EarlyPlayback early = TakeEarlyPlayback(source.location);
    if (early.forMpv) {
        if (audio_) audio_->close();
        return {};
    }
    const bool startedEarly = early.audio != nullptr;
    if (startedEarly) audio_ = std::move(early.audio);  // it plays on from where it is
    else if (!audio_) audio_ = std::make_unique<LightAudio>();
    // News of the clip comes from the sound server's thread (or the count
    // of its frames); it is looked at from the event loop.
    audio_->setWake([this] { QMetaObject::invokeMethod(this, [this] { check(); }, Qt::QueuedConnection); });
    paused_ = options.startPaused;
    audio_->setLevels(levels_.volume, levels_.mute, levels_.left, levels_.right);
    audio_->setSpeed(speed_);
    if (startedEarly) {
        audio_->setPaused(paused_);
    } else if (!audio_->open(source.location, paused_)) {
        audio_->close();
        return {};
    }
    // It plays (or is held) from its start now; it counts as open from the
    // event loop on, as a clip of libmpv does.
    later([this, location = source.location] {
        const LightAudio& a = *audio_;
        OpenedClip clip;
        clip.length = a.length();
        clip.title = a.info().title.isEmpty() ? QFileInfo(location).fileName() : a.info().title;
        clip.tags = a.info().metadata;
        events_.outputOpened(clip);
        events_.outputRestarted();
        active_ = true;
        // An early start may have got to its end, or a short clip been
        // decoded whole, before anybody heard of it.
        check();
        if (active_ && !paused_) scheduleReadout();
    });
    OutputOpen opened;
    opened.plays = true;
    return opened;
}

void LightOutput::check()
{
    if (!active_) return;
    if (audio_->failed()) {
        active_ = false;
        readout_.stop();
        audio_->close();
        events_.outputFailed(kErrSoundOutput, EngineErrorText(kErrSoundOutput));
        return;
    }
    // The length once an MP3's frames are counted.
    events_.outputLength(audio_->length());
    // Decoded to the end: the clip ends when its last sample is heard. Held
    // still, it is told when it goes on.
    if (paused_) return;
    if (const double left = audio_->untilEnd(); left >= 0) events_.outputAtEnd(left);
}

void LightOutput::readout()
{
    if (!active_ || paused_) return;
    events_.outputPosition(audio_->position());
    scheduleReadout();
}

void LightOutput::scheduleReadout()
{
    const double at = audio_->position();
    const double toNext = (std::floor(at) + 1 - at) / std::max(speed_, 0.01);
    readout_.start(std::clamp(int(std::ceil(toNext * 1000)) + kReadoutLateMs, kReadoutMinMs, kReadoutMaxMs));
}

void LightOutput::pause(bool on)
{
    paused_ = on;
    if (audio_) audio_->setPaused(on);
    if (!active_) return;
    if (on) {
        readout_.stop();
        return;
    }
    // Its readouts go on, and an end reached meanwhile is told (once the
    // engine has taken in that it plays again).
    scheduleReadout();
    later([this] { check(); });
}

void LightOutput::seek(double seconds)
{
    audio_->seek(seconds);
    // Its playback restarts at once; told from the event loop, as libmpv tells it.
    later([this] { events_.outputRestarted(); });
    if (active_ && !paused_) scheduleReadout();
}

double LightOutput::position() const { return audio_ ? audio_->position() : -1; }

void LightOutput::setLevels(const OutputLevels& levels)
{
    levels_ = levels;
    if (audio_) audio_->setLevels(levels.volume, levels.mute, levels.left, levels.right);
}

void LightOutput::setSpeed(double speed)
{
    speed_ = speed;
    if (audio_) audio_->setSpeed(speed);
    if (active_ && !paused_) scheduleReadout();
}

bool LightOutput::setLoop(bool on)
{
    audio_->setLoop(on);
    return true;
}

void LightOutput::close()
{
    forgetClip();
    if (audio_) audio_->close();
}

void LightOutput::forgetItem()
{
    active_ = false;
    readout_.stop();
}

void LightOutput::forgetClip()
{
    ++generation_;
    forgetItem();
}

} // namespace players
