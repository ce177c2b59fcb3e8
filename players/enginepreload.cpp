#include "players/enginepreload.h"

#include "core/playsource.h"
#include "players/lightaudio.h"

namespace players {

namespace {

// The item started before the window was built, until an engine takes it;
// or the file the early start found for libmpv.
struct EarlyStart {
    QString path;
    std::unique_ptr<LightAudio> audio;
    bool forMpv = false;
};
EarlyStart& early()
{
    static EarlyStart e;
    return e;
}

} // namespace

void StartPlayingEarly(const QString& entry)
{
    const core::PlaySource s = core::ResolvePlaySource(entry);
    if (!LightAudio::Plays(s)) return;
    auto audio = std::make_unique<LightAudio>();
    if (audio->open(s.location, false)) early() = {s.location, std::move(audio), false};
    else early() = {s.location, nullptr, true};
}

void EndEarlyPlayback() { early() = {}; }

EarlyPlayback TakeEarlyPlayback(const QString& path)
{
    EarlyPlayback taken;
    if (early().path == path) {
        taken.audio = std::move(early().audio);
        taken.forMpv = early().forMpv;
    }
    early() = {};
    return taken;
}

bool PlayingNeedsMpv(const QString& entry)
{
    // A name the light path takes may still hold what it leaves to libmpv
    // (a film named .mp4): the early start has read it.
    const core::PlaySource s = core::ResolvePlaySource(entry);
    return !LightAudio::Plays(s) || !early().audio || early().path != s.location;
}

} // namespace players
