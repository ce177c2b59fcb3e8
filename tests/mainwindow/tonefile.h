// A WAV file of a sine tone of any length, for tests that need more than the
// 3 s of the generated fixtures.
#pragma once

#include "tests/support/testenv.h"

#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

// Tones one after the other, each (frequency, seconds); 44.1 kHz, 16-bit
// stereo, half full scale. Returns the path.
inline QString WriteTonesWav(const QString& path, std::initializer_list<std::pair<double, double>> tones)
{
    constexpr int rate = 44100;
    uint32_t frames = 0;
    for (const auto& t : tones) frames += static_cast<uint32_t>(rate * t.second);
    auto le = [](QByteArray& b, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    QByteArray wav("RIFF");
    le(wav, 36 + frames * 4, 4);
    wav += "WAVEfmt ";
    le(wav, 16, 4);
    le(wav, 1, 2);         // PCM
    le(wav, 2, 2);         // channels
    le(wav, rate, 4);
    le(wav, rate * 4, 4);  // bytes per second
    le(wav, 4, 2);         // bytes per frame
    le(wav, 16, 2);        // bits
    wav += "data";
    le(wav, frames * 4, 4);
    wav.reserve(wav.size() + static_cast<qsizetype>(frames) * 4);
    for (const auto& [hz, seconds] : tones) {
        const auto n = static_cast<uint32_t>(rate * seconds);
        for (uint32_t i = 0; i < n; ++i) {
            const auto v = static_cast<int16_t>(std::lround(16383.0 * std::sin(2 * M_PI * hz * i / rate)));
            le(wav, static_cast<uint16_t>(v), 2);
            le(wav, static_cast<uint16_t>(v), 2);
        }
    }
    return testenv::WriteFile(path, wav);
}

// One tone.
inline QString WriteToneWav(const QString& path, double hz, double seconds)
{
    return WriteTonesWav(path, {{hz, seconds}});
}
