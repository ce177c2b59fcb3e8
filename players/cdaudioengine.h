// The sound of the CD window: a libmpv engine that plays an audio disc
// (cdda://, the device or the image's sheet as the CD device) for the MCI
// commands of platform/mci.h.
//
// The engine starts at a track (libmpv's "#N" start) or at a disc time, and
// stops by itself at the end it is given, so the data track after the last
// audio track is never played. libmpv keeps disc times as positions.
#pragma once

#include "platform/mci.h"

#include <QString>
#include <memory>

namespace players {

class MpvEngine;

class CdAudioEngine : public platform::CdAudioOutput {
public:
    CdAudioEngine();
    ~CdAudioEngine() override;
    CdAudioEngine(const CdAudioEngine&) = delete;
    CdAudioEngine& operator=(const CdAudioEngine&) = delete;

    // The name the sound server shows for the engine's stream.
    static constexpr const char* kAudioClientName = "Quorvella CD";

    MpvEngine& engine() { return *engine_; }

    bool startDisc(const QString& source, int track, double fromSeconds, double toSeconds) override;
    void pauseDisc() override;
    bool resumeDisc() override;
    void stopDisc() override;
    double discSeconds() const override;
    bool discFinished() const override;
    // The disc started was never heard: no sound device could be opened.
    // (It counts as finished for the commands; it did not play to its end.)
    bool soundDeviceFailed() const;

private:
    std::unique_ptr<MpvEngine> engine_;
    bool started_ = false;    // a disc was started and not stopped since
    double fromSeconds_ = 0;  // where it was started (disc time)
    double lastSeconds_ = 0;  // the position last heard
};

} // namespace players
