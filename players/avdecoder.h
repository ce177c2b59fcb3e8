// The light path's decoder of Windows Media and MPEG-4 sound files: WMA
// (versions 1 and 2, Pro, Lossless) in ASF, AAC and ALAC in MP4, through
// FFmpeg's libraries, which load on the first such file (about a third of
// what libmpv takes to load, which brings them too).
//
// It takes a local file of one sound track and no picture (a cover picture
// is no picture track); a film, a file of several sound tracks, another
// codec or what its libraries cannot open stays with libmpv. The headers are
// read first without the libraries (ASF stream objects, MP4 track handlers),
// so a film named .mp4 costs libmpv nothing.
//
// It plays as libmpv does: the length as the container tells it, the
// codec's delay dropped at the start (and the padding after an MP4's last
// sample, which libmpv keeps), tags by the names libmpv gives them. A seek
// lands on the frame: decoding starts a little before it and what precedes
// is dropped. A packet the codec cannot decode is skipped, as libmpv skips
// it; any other error, a change of format or a long run of packets that
// decode to nothing ends the clip, and the decoder is never read again.
#pragma once

#include "players/lightaudio.h"

#include <QString>
#include <memory>

namespace players {

// The decoder for the file, or null when it is not one for it (the file is
// then for libmpv). `info` is filled in.
std::unique_ptr<LightAudio::Decoder> OpenAvDecoder(const QString& path, LightAudio::Info* info);

} // namespace players
