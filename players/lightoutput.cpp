#include "players/lightoutput.h"

#include "players/enginepreload.h"
#include "players/lightaudio.h"

#include <QFileInfo>

namespace players {

LightOutput::LightOutput(Events& events, const OutputLevels& levels, double speed)
    : events_(events), levels_(levels), speed_(speed)
{
    tick_.setInterval(20);
    connect(&tick_, &QTimer::timeout, this, [this] { tick(); });
}

LightOutput::~LightOutput() = default;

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
    tick_.stop();
    if (!LightAudio::Plays(source)) {
        if (audio_) audio_->close();
        return {};
    }
    std::unique_ptr<LightAudio> early = TakeEarlyPlayback(source.location);
    const bool startedEarly = early != nullptr;
    if (startedEarly) audio_ = std::move(early);  // it plays on from where it is
    else if (!audio_) audio_ = std::make_unique<LightAudio>();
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
        tick_.start();
    });
    OutputOpen opened;
    opened.plays = true;
    return opened;
}

void LightOutput::tick()
{
    if (audio_->failed()) {
        tick_.stop();
        audio_->close();
        events_.outputFailed(kErrSoundOutput, EngineErrorText(kErrSoundOutput));
        return;
    }
    // The length once an MP3's frames are counted.
    events_.outputLength(audio_->length());
    if (paused_) return;
    events_.outputPosition(audio_->position());
    // Decoded to the end: the clip ends when its last sample is heard.
    if (const double left = audio_->untilEnd(); left >= 0) events_.outputAtEnd(left);
}

void LightOutput::pause(bool on)
{
    paused_ = on;
    if (audio_) audio_->setPaused(on);
}

void LightOutput::seek(double seconds)
{
    audio_->seek(seconds);
    // Its playback restarts at once; told from the event loop, as libmpv tells it.
    later([this] { events_.outputRestarted(); });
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

void LightOutput::forgetItem() { tick_.stop(); }

void LightOutput::forgetClip()
{
    ++generation_;
    tick_.stop();
}

} // namespace players
