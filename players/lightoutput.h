// The light path as an output of the engine: a plain local audio file
// (LightAudio::Plays) decoded in the process into a stream of the sound
// server (lightaudio.h). It tells the engine what libmpv would: the clip
// open, its playback restarted after a seek (both from the event loop), its
// position as the readouts show it (whole seconds: a report just after each
// second of the clip; position() tells it at any moment), its length once
// an MP3's frames are counted, and, as soon as it has been decoded to the
// end, how long its last samples take to be heard. The sound server's
// requests pace the decoding; nothing here ticks faster than the readouts.
// What it knows of the clip it gives as typed facts (info(), length(),
// bitrate()).
#pragma once

#include "players/engineoutput.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>

namespace players {

class LightAudio;

class LightOutput final : public QObject, public EngineOutput {
public:
    LightOutput(Events& events, const OutputLevels& levels, double speed);
    ~LightOutput() override;

    // Plays the source when the light path plays it and can read it (also
    // the early start's playback of it, from where that has got to); leaves
    // anything else to libmpv, closing what it played.
    OutputOpen open(const core::PlaySource& source, const OpenOptions& options) override;
    void pause(bool on) override;
    void seek(double seconds) override;
    double position() const override;
    double positionBetweenReports() const override { return position(); }
    void setLevels(const OutputLevels& levels) override;
    void setSpeed(double speed) override;
    bool setLoop(bool on) override;
    void close() override;
    void forgetItem() override;
    void forgetClip() override;

    // What it knows of the clip it plays: info() (format, codec, rate,
    // channels, tags), length(), bitrate(), loops().
    const LightAudio& clip() const { return *audio_; }

private:
    // What the clip's news (lightaudio.h, setWake) tells: the stream broke
    // off, the length is counted, the clip is decoded to its end.
    void check();
    // The position for the readouts, and the next report after the clip's
    // next whole second.
    void readout();
    void scheduleReadout();
    // Runs `f` from the event loop unless the clip has changed meanwhile.
    template <class F>
    void later(F f);

    Events& events_;
    std::unique_ptr<LightAudio> audio_;
    QTimer readout_;
    OutputLevels levels_;
    double speed_;
    bool paused_ = false;
    bool active_ = false;  // the engine hears of the clip: from its open until it is forgotten
    uint64_t generation_ = 0;  // counts the clips opened or forgotten
};

} // namespace players
