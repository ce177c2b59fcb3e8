// The VCD cutter's copy: a byte range of a film file into a clip file of its
// own, byte for byte (no demuxing: a player finds the next pack of the cut
// MPEG stream by itself).
//
// The clip is written to a temporary file beside the target and renamed onto
// it when complete, so an existing target is replaced whole or not at all.
// At most one block of kCutBlockBytes is held in memory.
#pragma once

#include <QString>
#include <cstdint>

namespace players {

constexpr int64_t kCutBlockBytes = 2000000;

// Copies `length` bytes of `source` from byte `start` (counted from 0) into
// `target`. Shows the hourglass over the cutter window and moves its
// progress bar once per block (pending events run between blocks).
//
// False, leaving any old target untouched, when:
// - length is below one block (with the message box "截取的文件长度不能小于1兆字节!");
// - start or length is negative;
// - the target is the source itself (also through a link);
// - the source cannot be read or holds no byte at start (a range past its
//   end copies what there is);
// - the clip cannot be written completely (a folder it may not write, a
//   full disk, a size limit).
// When the system refused a read or a write, `error` (when given) names the
// file and gives the system's reason ("无法保存“clip.dat”：<reason>" for the
// clip, "无法读取“film.dat”：<reason>" for the source); otherwise it is left
// empty.
bool CopyVcdRange(const QString& source, int64_t start, int64_t length, const QString& target,
                  QString* error = nullptr);

} // namespace players
