#include "players/enginepreload.h"

#include "core/playsource.h"
#include "players/lightaudio.h"

namespace players {

namespace {

// The item started before the window was built, until an engine takes it.
struct EarlyPlayback {
    QString path;
    std::unique_ptr<LightAudio> audio;
};
EarlyPlayback& early()
{
    static EarlyPlayback e;
    return e;
}

} // namespace

void StartPlayingEarly(const QString& entry)
{
    const core::PlaySource s = core::ResolvePlaySource(entry);
    if (!LightAudio::Plays(s)) return;
    auto audio = std::make_unique<LightAudio>();
    if (!audio->open(s.location, false)) return;
    early() = {s.location, std::move(audio)};
}

void EndEarlyPlayback() { early() = {}; }

std::unique_ptr<LightAudio> TakeEarlyPlayback(const QString& path)
{
    std::unique_ptr<LightAudio> audio;
    if (early().path == path) audio = std::move(early().audio);
    early() = {};
    return audio;
}

bool PlayingNeedsMpv(const QString& entry)
{
    // A name the light path takes may still hold what it leaves to libmpv
    // (a film named .mp4): the early start has read it.
    const core::PlaySource s = core::ResolvePlaySource(entry);
    return !LightAudio::Plays(s) || !early().audio || early().path != s.location;
}

} // namespace players
