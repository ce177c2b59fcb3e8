// Plain audio files of the kinds that mislead a decoder, made at test time:
// ffmpeg's encodings of tones, and the bytes a test changes in them (a cover
// picture in front, false MPEG frames inside, sizes never written).
#pragma once

#include "tests/support/testenv.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <gtest/gtest.h>

namespace lightmedia {

// Runs ffmpeg with `args` writing `out`; the path, or "" with a test failure.
inline QString Ffmpeg(const QStringList& args, const QString& out)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{out});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg: " << p.readAllStandardError().toStdString();
        return {};
    }
    return out;
}

// ffmpeg's input for tones one after the other, each (frequency, seconds),
// at `rate` Hz with a peak of half full scale; its output
// mono or stereo.
inline QStringList Tones(std::initializer_list<std::pair<int, double>> tones, int rate, int channels)
{
    QString hz;
    double at = 0;
    for (const auto& [f, seconds] : tones) {
        hz = hz.isEmpty() ? QString::number(f) : QStringLiteral("if(gte(t\\,%1)\\,%2\\,%3)").arg(at).arg(f).arg(hz);
        at += seconds;
    }
    // The same samples on each channel (ffmpeg's own mixing would put a
    // mono source 3 dB down on two).
    const QString wave = QStringLiteral("0.5*sin(2*PI*(%1)*t)").arg(hz);
    return {"-f", "lavfi", "-i", QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(channels == 1 ? wave : wave + u'|' + wave).arg(rate).arg(at),
            "-map_metadata", "-1"};
}

inline void PutLittleEndian32(QByteArray& b, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// An ID3v2.3 tag holding a cover picture of `bytes` bytes (not a real
// picture: only its size matters).
inline QByteArray Id3WithPicture(qsizetype bytes)
{
    QByteArray frame("\x00image/png\x00\x03\x00", 13);
    frame += QByteArray(bytes, '\x5a');
    QByteArray apic("APIC");
    for (int i = 3; i >= 0; --i) apic += char((frame.size() >> (8 * i)) & 0xFF);
    apic += QByteArray(2, '\0');
    apic += frame;
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int i = 3; i >= 0; --i) tag += char((apic.size() >> (7 * i)) & 0x7F);
    return tag + apic;
}

// `count` MPEG-1 Layer III frame headers (128 kbit/s, 44.1 kHz), each
// followed by zeros to the frame's length: what a decoder that searches for
// frames takes for the start of an MP3.
inline QByteArray FalseMpegFrames(int count)
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    return frame.repeated(count);
}

// The Ogg pages of `file` with their checksums made right again.
inline QByteArray FixOggChecksums(QByteArray file)
{
    auto crc = [](const QByteArray& page) {
        uint32_t c = 0;
        for (char ch : page) {
            c ^= uint32_t(uchar(ch)) << 24;
            for (int k = 0; k < 8; ++k) c = c & 0x80000000u ? (c << 1) ^ 0x04C11DB7u : c << 1;
        }
        return c;
    };
    for (qsizetype at = 0; at + 27 <= file.size() && file.mid(at, 4) == "OggS";) {
        const int segments = uchar(file[at + 26]);
        qsizetype end = at + 27 + segments;
        for (int i = 0; i < segments; ++i) end += uchar(file[at + 27 + i]);
        PutLittleEndian32(file, at + 22, 0);
        PutLittleEndian32(file, at + 22, crc(file.mid(at, end - at)));
        at = end;
    }
    return file;
}

} // namespace lightmedia
