// The extensions that make an address a media link. Searched as text, not
// split into entries: "." & extension is looked for anywhere inside, letter
// case ignored (so ".mp" finds ".mp3", and "." alone is always found).
#pragma once

#include <QString>

namespace core {

inline const QString MediaLinkExtensions = QStringLiteral(
    ".rmvb;.m3u;.mp3;.mp2;.mp1;.mpa;.ra;.mid;.midi;.ram;.rm;.rmm;.rmj;.pls;.smi;.smil;.dat;.mpeg;.mpg;.mpe;.mpv;.m1v;"
    ".mp2;.mpv2;.mp2v;.avi;.wav;.midi;.rmi;.aif;.aifc;.au;.snd;.mov;.qt;.ivf;.asf;.asx;.lsf;.lsx;.wma;.wmv;.wvx;.cda");

} // namespace core
