// The light path's decoders: any bytes, named as an MP3, WAV, FLAC, Ogg,
// Opus, WMA or M4A file, are opened (or left to libmpv) and then read, moved, counted
// and opened again in the order the input gives. A decoder has a rate and
// one or two channels, never gives more than asked, and a count of an MP3's
// frames has a finite length.
//
// The input is the file, then the steps, then two bytes: the number of steps
// and the kind of name. Each step is four bytes: what (read, seek, reopen,
// read to the end) and a 24-bit number (frames).
#include "fuzz/fuzzsupport.h"

#include "players/lightaudio.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

using players::LightAudio;

void CheckOpened(const LightAudio::Decoder& d, const LightAudio::Info& info, const QString& path)
{
    FUZZ_CHECK(d.rate > 0 && d.channels >= 1 && d.channels <= 2, path);
    FUZZ_CHECK(info.rate == d.rate && info.channels == d.channels, path);
    FUZZ_CHECK(std::isfinite(info.length) && info.length >= 0, QString::number(info.length));
}

size_t Read(LightAudio::Decoder& d, size_t frames)
{
    std::vector<float> out(frames * size_t(d.channels));
    const size_t got = d.read(out.data(), frames);
    FUZZ_CHECK(got <= frames, QString::number(got));
    return got;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const kinds[] = {"mp3", "wav", "flac", "ogg", "opus", "wma", "m4a"};
    if (size < 2) return 0;
    const char* kind = kinds[data[size - 1] % std::size(kinds)];
    const size_t steps = std::min<size_t>(data[size - 2] % 17, (size - 2) / 4);
    const uint8_t* step = data + size - 2 - 4 * steps;
    const QString path = fuzz::Home() + QStringLiteral("/prog/clip.") + QLatin1String(kind);
    fuzz::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(step - data)));

    LightAudio::Info info;
    std::unique_ptr<LightAudio::Decoder> d = LightAudio::OpenDecoder(path, &info);
    if (!d) return 0;
    CheckOpened(*d, info, path);
    if (info.lengthGuessed || info.bitrateCounted) {
        const std::atomic<bool> stop{false};
        LightAudio::MpegScan scan;
        if (LightAudio::ScanMpeg(path, stop, &scan)) {
            FUZZ_CHECK(std::isfinite(scan.length) && scan.length > 0, QString::number(scan.length));
            FUZZ_CHECK(scan.bitrate >= 0, QString::number(scan.bitrate));
        }
    }
    for (size_t i = 0; i < steps; ++i, step += 4) {
        const uint32_t n = uint32_t(step[1]) << 16 | uint32_t(step[2]) << 8 | step[3];
        switch (step[0] % 4) {
        case 0: Read(*d, n % 16384 + 1); break;
        case 1: d->seek(int64_t(n)); break;
        case 2:
            d.reset();
            info = {};
            d = LightAudio::OpenDecoder(path, &info);
            if (!d) return 0;
            CheckOpened(*d, info, path);
            break;
        case 3:
            // To the end, or a million frames of it.
            for (size_t total = 0, got = 1; got > 0 && total < (size_t(1) << 20); total += got) got = Read(*d, 4096);
            break;
        }
    }
    return 0;
}
