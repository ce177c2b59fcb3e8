// Which player window takes a path or address: decided from its text alone
// (local or remote, protocol, extension).
#pragma once

#include <QString>

namespace core {

// Searched as text, not split into entries (so ".mp" finds ".mp3").
inline const QString RealExtensions =
    QStringLiteral(".rmvb;.mp3;.mp1;.rmi;.ra;.ram;.rm;.rmm;.rmj;.pls;.smi;.smil;.rt;.rp;.ssm;.sdp;.jpg;.jpeg;.gif;swf");
inline const QString WindowsMediaExtensions = QStringLiteral(
    ".mid;.midi;.m3u;.dat;.mpeg;.mpg;.mpg01;.mpg02;.mpa;.mpe;.mpv;.m1v;.mp2;.mpv2;.mp2v;.avi;.wav;.aif;.aifc;.aiff;.au;"
    ".snd;.mov;.qt;.ivf;.asf;.asx;.lsf;.lsx;.wma;.wvx;.wmv");

// A drive path ("X:\"), a "file://" address or an absolute POSIX path.
bool IsLocalPath(const QString& path);
// The protocol before the first "://" (trimmed), "" when none or fewer than two characters.
QString ProtocolOf(const QString& address);
// A web address the program fetches itself: it begins with "http://" or
// "https://", letter case ignored.
bool IsWebAddress(const QString& address);
// The same test for a protocol as ProtocolOf gives it ("http", "HTTPS" ...).
bool IsWebProtocol(const QString& protocol);
// True when the path is not local; also stored in CurrentIsRemote.
bool IsRemoteAddress(const QString& path);
// The PlayerKind of a path or address; sets CurrentExtension and CurrentProtocol.
QString PlayerKindOf(const QString& path);

} // namespace core
