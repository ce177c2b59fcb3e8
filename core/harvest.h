// Turning a web page or a play-list file into media addresses.
//
// The scanners read running text and add what they find to a list box, each
// link once: a link is not added when an entry of the list already begins
// with it, letter case ignored. The play routine's harvest works through the
// hidden link-extractor window (HarvestMediaLinks, tools/testfilenumber.h),
// whose rich-text box holds the text and whose list collects the links.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class VbListBox;
}

namespace core {

// Whether an address is a media link is decided by finding its extension
// inside this text (so a part of an entry, such as "mp", counts as well).
inline const QString MediaLinkExtensions = QStringLiteral(
    ".rmvb;.m3u;.mp3;.mp2;.mp1;.mpa;.ra;.mid;.midi;.ram;.rm;.rmm;.rmj;.pls;.smi;.smil;.dat;.mpeg;.mpg;.mpe;.mpv;"
    ".m1v;.mp2;.mpv2;.mp2v;.avi;.wav;.midi;.rmi;.aif;.aifc;.au;.snd;.mov;.qt;.ivf;.asf;.asx;.lsf;.lsx;.wma;.wmv;"
    ".wvx;.cda");

// The kinds of local file that the play routine's harvest opens (searched as text).
inline const QString HarvestPageTypes = QStringLiteral("asx,asf,ram,rm,ra,wmv,mp3,m3u,smil,mpeg,htm,html,");

// Local files above this size are not scanned.
constexpr qint64 HarvestMaxFileBytes = 200000;

// The protocol prefixes of the text scans, in the order they are scanned.
// An "https://" link holds no "http://", so no link is found under both.
inline const QStringList HarvestPrefixes = {QStringLiteral("http://"), QStringLiteral("https://"),
                                            QStringLiteral("mms://"),  QStringLiteral("mmst://"),
                                            QStringLiteral("rtsp://"), QStringLiteral("pnm://")};

// Longer links are never listed.
constexpr qsizetype MaxLinkLength = 2048;

// The address of the page being scanned; the picture scan resolves against
// it, and ResolveUrl cuts it back to its folder in place.
inline QString PageBaseUrl;

// The text with A-Z folded to a-z, one code unit for one: positions in it
// are positions in the original. The scanners' needles are ASCII, so this
// is all the case folding their searches need.
QString AsciiLower(const QString& s);

// Scans text into list: the protocol scans in the order of HarvestPrefixes,
// then both <param> scans.
void ScanTextForMediaLinks(const QString& text, platform::VbListBox& list);

// Every media link of text that begins with prefix.
void ScanProtocolLinks(const QString& prefix, const QString& text, platform::VbListBox& list);
// The value= of <param> tags naming "SRC", FileName or "URL".
void ScanParamSrcLinks(const QString& text, platform::VbListBox& list);
// The value= of <param> tags naming "URL" or holding SRC.
void ScanParamUrlLinks(const QString& text, platform::VbListBox& list);
// The JPEG pictures of <img> tags, made absolute against PageBaseUrl.
void ScanImgLinks(const QString& text, platform::VbListBox& list);

// Adds link to list unless an entry begins with it (letter case ignored).
// Links that hold a line break or are longer than MaxLinkLength are dropped.
void AddHarvestedLink(platform::VbListBox& list, const QString& link);

// The link made absolute against base. A relative link cuts base back to
// its folder in the caller's variable first.
QString ResolveUrl(const QString& link, QString& base);

// The last part of a path or address, for display; the program title when
// that is empty ("" for mailto: addresses).
QString DisplayTitle(const QString& path);

// Every character raised by 2 in the system code page.
QString ShiftChars(const QString& text);

} // namespace core
