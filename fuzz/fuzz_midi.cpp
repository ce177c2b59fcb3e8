// The MIDI reader: any bytes are read or refused with a reason; a song read
// has a length in time that is finite, tempo changes in order, and ticks
// and seconds that map onto each other monotonically.
#include "fuzz/fuzzsupport.h"

#include "players/midisource.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    players::MidiSong song;
    QString error;
    if (!players::ParseMidiFile(bytes, &song, &error)) {
        FUZZ_CHECK(!error.isEmpty(), QStringLiteral("refused without a reason"));
        return 0;
    }
    FUZZ_CHECK(song.totalTicks >= 0, QString::number(song.totalTicks));
    FUZZ_CHECK(song.smf.size() <= bytes.size(), QString::number(song.smf.size()));
    for (size_t i = 1; i < song.tempo.size(); ++i)
        FUZZ_CHECK(song.tempo[i - 1].first <= song.tempo[i].first, QString::number(i));
    const double length = song.secondsAt(song.totalTicks);
    FUZZ_CHECK(std::isfinite(length) && length >= 0, QString::number(length));
    double last = -1;
    for (int64_t tick : {int64_t(0), song.totalTicks / 3, song.totalTicks / 2, song.totalTicks}) {
        const double s = song.secondsAt(tick);
        FUZZ_CHECK(std::isfinite(s) && s >= last, QString::number(s));
        last = s;
        const int64_t back = song.tickAt(s);
        FUZZ_CHECK(back >= 0 && back <= song.totalTicks + 1, QString::number(back));
    }
    return 0;
}
