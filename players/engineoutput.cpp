/*
 * Tells a clip's kind from its path's extension or, for MIDI, also from its first bytes, and turns
 * libmpv's error numbers into interface text.
 */
#include "players/engineoutput.h"

#include "platform/reasons.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <mpv/client.h>

namespace players {

// The program's sound-output number must equal libmpv's, so either source reports the same
// failure.
static_assert(kErrSoundOutput == MPV_ERROR_AO_INIT_FAILED);

namespace {
QString extensionOfPath(const QString& path)
{
    // Both separators count, so a dot only in a folder name gives no extension: "a.b/clip" gives
    // "", and "C:\x\song.MID" gives "mid".
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > slash ? path.mid(dot + 1).toLower() : QString();
}
} // namespace

bool IsMidiPath(const QString& path)
{
    const QString e = extensionOfPath(path);
    return e == QLatin1String("mid") || e == QLatin1String("midi") || e == QLatin1String("rmi");
}

bool IsMidiFile(const QString& path)
{
    if (IsMidiPath(path)) return true;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A file shorter than 12 bytes is still compared; RMID is the RIFF form type at bytes 8 to 11.
    const QByteArray head = f.read(12);
    // A standard MIDI file, or one wrapped in RIFF (RMID).
    return head.startsWith("MThd") || (head.startsWith("RIFF") && head.mid(8, 4) == "RMID");
}

bool IsPicturePath(const QString& path)
{
    static const QStringList pictures = {"jpg", "jpeg", "gif", "png", "bmp"};
    return pictures.contains(extensionOfPath(path));
}

QString EngineErrorText(int code)
{
    // Numbers not listed here, including the program's own negative numbers, fall back to "unknown
    // error".
    const char* words = "unknown error";
    switch (code) {
    case MPV_ERROR_UNKNOWN_FORMAT: words = "unrecognized file format"; break;
    case MPV_ERROR_NOTHING_TO_PLAY: words = "no audio or video data played"; break;
    case MPV_ERROR_LOADING_FAILED: words = "loading failed"; break;
    case MPV_ERROR_AO_INIT_FAILED: words = "audio output initialization failed"; break;
    case MPV_ERROR_VO_INIT_FAILED: words = "video output initialization failed"; break;
    default: break;
    }
    return platform::ReasonText(QString::fromLatin1(words));
}

} // namespace players
