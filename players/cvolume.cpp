/*
 * Maps each mixer line to a sound-server device that device() looks up anew on every call, so each
 * read or write sees the server's current defaults. A line whose device is not found reads 0 or
 * false, and setting it does nothing. Levels pass through the platform's conversion between the
 * server's volume and the 0..65535 scale. The two meters are record streams kept for the object's
 * life: the output one is created in the constructor when there is a sink monitor, or else at its
 * first read; the input one is created at its first read.
 */
#include "players/cvolume.h"

#include "core/settingkeys.h"

#include <algorithm>

namespace players {

using platform::SoundDevice;
using platform::SoundServer;

namespace {
constexpr int32_t kLevelMax = 65535;
constexpr int32_t kMeterMax = 32767;
} // namespace

cVolume::cVolume()
    : server_(SoundServer::Instance()),
      lineSource_(core::kLineInSource.Read().trimmed())
{
    const QString monitor = server_.DefaultSinkMonitor();
    if (!monitor.isEmpty()) {
        output_ = std::make_unique<SoundServer::Meter>(monitor);
        output_->Start();
    }
}

cVolume::~cVolume() = default;

SoundDevice cVolume::device(MixerLine l) const
{
    switch (l) {
    case MixerLine::Volume:
        return server_.DefaultSink();
    case MixerLine::Mic: {
        SoundDevice d = server_.DefaultSource();
        // A default source that is a monitor only records a sink, so Mic reports it as not found.
        return d.monitor ? SoundDevice{} : d;
    }
    case MixerLine::Line:
        return lineSource_.isEmpty() ? server_.FirstLineSource() : server_.SourceNamed(lineSource_);
    case MixerLine::Wave: {
        SoundDevice d;
        // Wave has no named device: it counts as found whenever the server is connected.
        d.found = server_.IsConnected();
        if (d.found) {
            d.volume = server_.WaveVolume();
            d.mute = server_.WaveMute();
        }
        return d;
    }
    case MixerLine::CD:
    case MixerLine::Syn:
        break;
    }
    return {};
}

int32_t cVolume::Min(MixerLine) const { return 0; }

int32_t cVolume::Max(MixerLine l) const { return device(l).found ? kLevelMax : 0; }

int32_t cVolume::Level(MixerLine l) const
{
    const SoundDevice d = device(l);
    return d.found ? int32_t(platform::SoundVolumeToLevel(d.volume)) : 0;
}

void cVolume::setLevel(MixerLine l, int32_t level)
{
    const SoundDevice d = device(l);
    if (!d.found) return;
    // Out-of-range levels are clamped before conversion: -5 becomes 0 and 70000 becomes 65535.
    const uint32_t v = platform::LevelToSoundVolume(uint32_t(std::clamp(level, 0, kLevelMax)));
    switch (l) {
    case MixerLine::Volume: server_.SetSinkVolume(d.name, v); break;
    case MixerLine::Mic:
    case MixerLine::Line: server_.SetSourceVolume(d.name, v); break;
    case MixerLine::Wave: server_.SetWaveVolume(v); break;
    case MixerLine::CD:
    case MixerLine::Syn: break;
    }
}

bool cVolume::Mute(MixerLine l) const
{
    const SoundDevice d = device(l);
    return d.found && d.mute;
}

void cVolume::setMute(MixerLine l, bool on)
{
    const SoundDevice d = device(l);
    if (!d.found) return;
    switch (l) {
    case MixerLine::Volume: server_.SetSinkMute(d.name, on); break;
    case MixerLine::Mic:
    case MixerLine::Line: server_.SetSourceMute(d.name, on); break;
    case MixerLine::Wave: server_.SetWaveMute(on); break;
    case MixerLine::CD:
    case MixerLine::Syn: break;
    }
}

int32_t cVolume::MaxVolumeMeterInput() const { return server_.DefaultSource().found ? kMeterMax : 0; }

int32_t cVolume::MaxVolumeMeterOutput() const { return server_.DefaultSinkMonitor().isEmpty() ? 0 : kMeterMax; }

int32_t cVolume::CurrentVolumeMeterInput()
{
    if (!input_) {
        const SoundDevice source = server_.DefaultSource();
        if (!source.found) return 0;
        // Created on the default source as it is at the first read that finds one, and kept
        // afterwards even if the default changes.
        input_ = std::make_unique<SoundServer::Meter>(source.name);
    }
    // Start is called at every read, and once more when it fails; the peak is read whether or not
    // either start succeeded.
    if (!input_->Start()) input_->Start();
    return int32_t(input_->Peak());
}

int32_t cVolume::CurrentVolumeMeterOutput()
{
    // A server that came only after the panel: the output meter starts now.
    if (!output_) {
        const QString monitor = server_.DefaultSinkMonitor();
        // Without a monitor this read gives 0, and the next read tries again.
        if (monitor.isEmpty()) return 0;
        output_ = std::make_unique<SoundServer::Meter>(monitor);
    }
    // Unlike the input meter, Start is called only when the meter is not running, and at most once
    // per read.
    if (!output_->Running()) output_->Start();
    return int32_t(output_->Peak());
}

int cVolume::InputStarts() const { return input_ ? input_->Starts() : 0; }

} // namespace players
