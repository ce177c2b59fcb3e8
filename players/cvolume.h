// cVolume: the mixer panel's model of six mixer lines and two level meters,
// over the sound server (platform/soundserver.h).
//
//   Volume  the default sink
//   Wave    this process's playback streams: every player's, the CD window's too
//   Mic     the default source, unless it only records a sink (a monitor)
//   Line    the source the setting core::kLineInSource names, else the first
//           source whose active port is a line input
//   CD, Syn never found: CD audio and MIDI play in the program's own streams,
//           so they are part of Wave
//
// A line that is found has the range 0..65535 (65535 = 100 % on the desktop);
// one that is not found, or any line without a sound server, reads 0 for Min,
// Max and Level and False for Mute, and setting it does nothing. A level
// reads the loudest channel; setting it scales every channel alike, so a
// balance stays.
//
// The meters are small record streams: the output one on the default sink's
// monitor, running from creation; the input one on the default source,
// started by its first read. Both read 0..32767.
#pragma once

#include "platform/soundserver.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace players {

enum class MixerLine { Volume, Mic, Line, CD, Syn, Wave };

class cVolume {
public:
    cVolume();
    ~cVolume();
    cVolume(const cVolume&) = delete;
    cVolume& operator=(const cVolume&) = delete;

    // ---- any line
    int32_t Min(MixerLine l) const;
    int32_t Max(MixerLine l) const;
    int32_t Level(MixerLine l) const;
    void setLevel(MixerLine l, int32_t level);
    bool Mute(MixerLine l) const;
    void setMute(MixerLine l, bool on);

    // ---- the classic properties
    int32_t VolumeMin() const { return Min(MixerLine::Volume); }
    int32_t MicMin() const { return Min(MixerLine::Mic); }
    int32_t LineMin() const { return Min(MixerLine::Line); }
    int32_t CDMin() const { return Min(MixerLine::CD); }
    int32_t WaveMin() const { return Min(MixerLine::Wave); }
    int32_t SynMin() const { return Min(MixerLine::Syn); }
    int32_t VolumeMax() const { return Max(MixerLine::Volume); }
    int32_t MicMax() const { return Max(MixerLine::Mic); }
    int32_t LineMax() const { return Max(MixerLine::Line); }
    int32_t CDMax() const { return Max(MixerLine::CD); }
    int32_t SynMax() const { return Max(MixerLine::Syn); }
    int32_t WaveMax() const { return Max(MixerLine::Wave); }
    int32_t VolumeLevel() const { return Level(MixerLine::Volume); }
    int32_t MicLevel() const { return Level(MixerLine::Mic); }
    int32_t LineLevel() const { return Level(MixerLine::Line); }
    int32_t SynLevel() const { return Level(MixerLine::Syn); }
    int32_t WaveLevel() const { return Level(MixerLine::Wave); }
    int32_t CDLevel() const { return Level(MixerLine::CD); }
    void setMicLevel(int32_t v) { setLevel(MixerLine::Mic, v); }
    void setLineLevel(int32_t v) { setLevel(MixerLine::Line, v); }
    void setCDLevel(int32_t v) { setLevel(MixerLine::CD, v); }
    void setSynLevel(int32_t v) { setLevel(MixerLine::Syn, v); }
    void setWaveLevel(int32_t v) { setLevel(MixerLine::Wave, v); }
    void setVolumeLevel(int32_t v) { setLevel(MixerLine::Volume, v); }
    bool VolumeMute() const { return Mute(MixerLine::Volume); }
    bool MikrofonMute() const { return Mute(MixerLine::Mic); }
    bool LineMute() const { return Mute(MixerLine::Line); }
    bool CompactDiscMute() const { return Mute(MixerLine::CD); }
    bool SynthesizerMute() const { return Mute(MixerLine::Syn); }
    bool WaveMute() const { return Mute(MixerLine::Wave); }
    void setVolumeMute(bool on) { setMute(MixerLine::Volume, on); }
    void setMikrofonMute(bool on) { setMute(MixerLine::Mic, on); }
    void setLineMute(bool on) { setMute(MixerLine::Line, on); }
    void setCompactDiscMute(bool on) { setMute(MixerLine::CD, on); }
    void setSynthesizerMute(bool on) { setMute(MixerLine::Syn, on); }
    void setWaveMute(bool on) { setMute(MixerLine::Wave, on); }

    // ---- meters
    int32_t MaxVolumeMeterInput() const;
    int32_t MinVolumeMeterInput() const { return 0; }
    int32_t MaxVolumeMeterOutput() const;
    int32_t MinVolumeMeterOutput() const { return 0; }
    // Starts the input recording at the first read (a failed start is tried
    // once more), then gives its latest peak.
    int32_t CurrentVolumeMeterInput();
    int32_t CurrentVolumeMeterOutput();
    // Record streams the input meter has started (1 after any number of reads).
    int InputStarts() const;

private:
    platform::SoundDevice device(MixerLine l) const;
    platform::SoundServer& server_;
    QString lineSource_;  // "" to take the first line-type source
    std::unique_ptr<platform::SoundServer::Meter> input_;
    std::unique_ptr<platform::SoundServer::Meter> output_;
};

} // namespace players
