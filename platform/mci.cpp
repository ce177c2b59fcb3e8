/*
 * Runs MCI-style command strings ("open", "close", "play", "pause", "stop", "seek", "set",
 * "status") for CD audio drives, keeping all state in one shared Mci object. run() splits and
 * lower-cases the text, looks up the alias, reads the disc's table of contents (except for "set")
 * and hands a Command to the verb's function. Those functions first call settle() so the drive's
 * state matches what the output did meanwhile, then act. A single CdAudioOutput plays at most one
 * drive at a time, and outputLetter records which.
 */
#include "platform/mci.h"
#include "platform/drives.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Every position below is a count of frames; 75 make a second.
constexpr int32_t kFramesPerSecond = 75;
// Absolute (msf) positions count the two seconds before the program area.
constexpr int32_t kLeadIn = 150;

// Paused means the output holds its place and can resume; Stopped means only DriveState::frame
// remembers the place.
enum class Mode { Stopped, Playing, Paused };
enum class TimeFormat { Msf, Tmsf };

// One name opened by "open". The time format belongs to the alias, so two aliases of one drive may
// read positions differently.
struct Alias {
    QChar letter;
    TimeFormat format = TimeFormat::Msf;
};

// What one drive does.
struct DriveState {
    Mode mode = Mode::Stopped;
    int32_t frame = -1;  // where it stands while not playing; -1: at the first track
    int32_t from = 0;    // what is playing: from ...
    int32_t to = 0;      // ... up to (not including) this frame
};

// Shared by every command for the program's whole run; ResetMci empties it.
struct Mci {
    QHash<QString, Alias> aliases;  // by lower-case name
    QHash<QChar, DriveState> drives;
    CdAudioOutput* output = nullptr;
    QChar outputLetter;  // the drive the output plays
};

Mci& mci()
{
    static Mci m;
    return m;
}

// One command being run: its words and the drive it addresses.
struct Command {
    // Spaces split the words, and "wait" and "notify" after the device name are removed. Keywords
    // are compared here, while original keeps the caller's case for the device name.
    QStringList words;  // lower case
    QStringList original;
    // Points into Mci::aliases. Only open and close change that hash, and neither uses this
    // pointer.
    Alias* alias = nullptr;
    OpticalDrive drive;
    DiscToc toc;
    // True when the table of contents could be read; "set" leaves it false without reading.
    bool media = false;
    QString reply;
};

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

// Negative counts show as zero. Example: 4575 frames gives 4575/4500 = 1 minute, 61 % 60 = 1
// second and 4575 % 75 = 0 frames, so "01:01:00".
QString msf(int32_t frames)
{
    frames = std::max(0, frames);
    return two(frames / (60 * kFramesPerSecond)) + u':' + two(frames / kFramesPerSecond % 60) + u':' +
           two(frames % kFramesPerSecond);
}

int32_t firstFrame(const DiscToc& toc) { return toc.tracks.isEmpty() ? 0 : toc.tracks.first().start; }

// ---------------------------------------------------------------- the drive's state

// The frame playback has reached, within what it plays.
int32_t heardFrame(const DriveState& st)
{
    // Without an output the time is 0, so the clamp below returns st.from.
    const double s = mci().output ? mci().output->discSeconds() : 0;
    const auto f = static_cast<int32_t>(std::lround(s * kFramesPerSecond));
    // Kept within what is playing, last frame included: st.to - 1, or st.from when the range is
    // empty.
    return std::clamp(f, st.from, std::max(st.from, st.to - 1));
}

void stopOutput(DriveState& st)
{
    st.frame = heardFrame(st);
    st.mode = Mode::Stopped;
    if (mci().output) mci().output->stopDisc();
    // An empty letter tells settle() and play() that no drive owns the output.
    mci().outputLetter = QChar();
}

// The drive's state brought up to date with what happened since the last
// command: playback that ended, an output that went away, a disc that left.
DriveState& settle(Command& c)
{
    Mci& m = mci();
    DriveState& st = m.drives[c.drive.letter];
    const bool ours = m.output && m.outputLetter == c.drive.letter;
    // Branch one: the output plays another drive or is gone, so it is not touched and the last
    // recorded frame stays. Branch two: the disc left, so playback stops and the place resets to
    // the first track. Branch three: playback ran out, so its end frame is kept. Branch three only
    // runs when ours is true, so output is not null there.
    if (st.mode != Mode::Stopped && !ours) {
        st.mode = Mode::Stopped;  // the output went to another drive, or away
    } else if (st.mode != Mode::Stopped && !c.media) {
        stopOutput(st);
        st.frame = -1;
    } else if (st.mode == Mode::Playing && m.output->discFinished()) {
        st.frame = heardFrame(st);
        st.mode = Mode::Stopped;
        m.outputLetter = QChar();
    }
    return st;
}

int32_t position(Command& c, DriveState& st)
{
    if (st.mode == Mode::Playing) st.frame = heardFrame(st);
    // With no place set yet (-1), the first track's start is used; otherwise the place is held
    // within the disc, from the first track's start to leadout - 1.
    if (st.frame < 0) return firstFrame(c.toc);
    return std::clamp(st.frame, firstFrame(c.toc), std::max(firstFrame(c.toc), c.toc.leadout - 1));
}

// ---------------------------------------------------------------- words

bool number(const QString& w, int* out)
{
    // At most six digits, so toInt cannot overflow an int.
    if (w.isEmpty() || w.size() > 6) return false;
    for (QChar ch : w)
        if (!ch.isDigit()) return false;
    *out = w.toInt();
    return true;
}

// A position in the alias's time format ("3", "3:00:02:40", "00:02:00").
int parsePosition(const Command& c, const QString& word, int32_t* frame)
{
    const QStringList parts = word.split(u':');
    QList<int> v;
    for (const QString& p : parts) {
        int n = 0;
        if (!number(p, &n)) return MCIERR_BAD_INTEGER;
        v << n;
    }
    // Missing parts count as zero. Tmsf "3:00:02:40" is track 3's start + (0*60+2)*75 + 40 = start
    // + 190. Msf "00:02:00" is (0*60+2)*75 - 150 = frame 0, because msf counts the lead-in.
    if (c.alias->format == TimeFormat::Tmsf) {
        if (v.size() > 4) return MCIERR_BAD_INTEGER;
        while (v.size() < 4) v << 0;
        const DiscTrack* t = c.toc.track(v[0]);
        if (!t) return MCIERR_OUTOFRANGE;
        *frame = t->start + (v[1] * 60 + v[2]) * kFramesPerSecond + v[3];
    } else {
        if (v.size() > 3) return MCIERR_BAD_INTEGER;
        while (v.size() < 3) v << 0;
        *frame = (v[0] * 60 + v[1]) * kFramesPerSecond + v[2] - kLeadIn;
    }
    // Valid frames run from the first track's start up to leadout - 1.
    if (*frame < firstFrame(c.toc) || *frame >= c.toc.leadout) return MCIERR_OUTOFRANGE;
    return 0;
}

// ---------------------------------------------------------------- commands

int open(Command& c)
{
    // Words from index 2 on are options. The device itself is taken from original so its case
    // reaches the drive-letter match unchanged.
    QStringList w = c.words.mid(1);
    if (w.isEmpty()) return MCIERR_MISSING_PARAMETER;
    const QString device = c.original[1];
    w.removeFirst();
    QString type, alias;
    while (!w.isEmpty()) {
        const QString word = w.takeFirst();
        if (word == QLatin1String("type") || word == QLatin1String("alias")) {
            if (w.isEmpty()) return MCIERR_MISSING_PARAMETER;
            (word == QLatin1String("type") ? type : alias) = w.takeFirst();
        } else if (word != QLatin1String("shareable")) {
            return MCIERR_UNRECOGNIZED_KEYWORD;
        }
    }
    if (!type.isEmpty() && type != QLatin1String("cdaudio")) return MCIERR_CANNOT_LOAD_DRIVER;
    // The device is a drive ("D:", "D:\"), or the CD audio device itself (the first drive).
    std::optional<OpticalDrive> drive;
    static const QRegularExpression driveRx(QStringLiteral("^([A-Za-z]):[\\\\/]?$"));
    const QRegularExpressionMatch m = driveRx.match(device);
    if (m.hasMatch()) {
        drive = OpticalDriveByLetter(m.captured(1)[0]);
    } else if (device.compare(QLatin1String("cdaudio"), Qt::CaseInsensitive) == 0) {
        const QList<OpticalDrive> all = OpticalDrives();
        if (!all.isEmpty()) drive = all.first();
    }
    if (!drive) return MCIERR_INVALID_DEVICE_NAME;
    // Whether given or taken from the device, the name is stored in lower case, matching the
    // lower-cased words that later commands look up.
    const QString name = (alias.isEmpty() ? device : alias).toLower();
    if (mci().aliases.contains(name)) return MCIERR_DUPLICATE_ALIAS;
    mci().aliases.insert(name, Alias{drive->letter, TimeFormat::Msf});
    return 0;
}

int close(Command& c)
{
    // "close all" removes every alias but leaves drive states and playback as they are. Closing
    // one alias does the same for that name.
    if (c.words.size() != 2) return c.words.size() < 2 ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
    if (c.words[1] == QLatin1String("all")) {
        mci().aliases.clear();
        return 0;
    }
    return mci().aliases.remove(c.words[1]) ? 0 : MCIERR_INVALID_DEVICE_NAME;
}

// What is heard from `from` on: data tracks are not, so playback starts at
// the next audio track and ends before the next data track. Returns the
// track it starts in (nullptr when no audio follows) and moves from and to.
const DiscTrack* audibleRange(const DiscToc& toc, int32_t* from, int32_t* to)
{
    // Example: data track at 0, audio tracks at 20000 and 40000, leadout 60000. from = 100 falls
    // in the data track, so the search moves on to 20000. from becomes 20000 and to becomes 60000,
    // or less if the caller asked for less.
    const QList<DiscTrack>& tracks = toc.tracks;
    qsizetype i = 0;
    for (qsizetype k = 0; k < tracks.size(); ++k)
        if (tracks[k].start <= *from) i = k;
    while (i < tracks.size() && !tracks[i].audio) ++i;
    if (i >= tracks.size()) return nullptr;
    *from = std::max(*from, tracks[i].start);
    int32_t end = toc.leadout;
    for (qsizetype k = i + 1; k < tracks.size(); ++k)
        if (!tracks[k].audio) {
            end = tracks[k].start;
            break;
        }
    *to = *to >= 0 ? std::min(*to, end) : end;
    return &tracks[i];
}

// "from X" and "to Y" of a play command.
int parsePlayRange(const Command& c, int32_t* from, int32_t* to)
{
    // The words after the alias come in pairs, each "from" or "to" followed by a position. A later
    // pair overwrites an earlier one of the same kind.
    for (qsizetype i = 2; i < c.words.size(); i += 2) {
        if (i + 1 >= c.words.size()) return MCIERR_MISSING_PARAMETER;
        int32_t* target = c.words[i] == QLatin1String("from") ? from : c.words[i] == QLatin1String("to") ? to : nullptr;
        if (!target) return MCIERR_UNRECOGNIZED_KEYWORD;
        if (const int err = parsePosition(c, c.words[i + 1], target)) return err;
    }
    return 0;
}

int play(Command& c)
{
    if (!c.media) return MCIERR_DEVICE_NOT_READY;
    DriveState& st = settle(c);
    int32_t from = -1, to = -1;
    if (const int err = parsePlayRange(c, &from, &to)) return err;
    Mci& m = mci();
    if (!m.output) return MCIERR_HARDWARE;
    // Paused, and no new place to start: go on where it paused.
    if (from < 0 && to < 0 && st.mode == Mode::Paused && m.output->resumeDisc()) {
        st.mode = Mode::Playing;
        return 0;
    }
    if (from < 0) from = position(c, st);

    // One drive plays at a time: whatever plays stops where it is.
    if (st.mode != Mode::Stopped) stopOutput(st);
    if (!m.outputLetter.isNull() && m.outputLetter != c.drive.letter) {
        DriveState& other = m.drives[m.outputLetter];
        if (other.mode != Mode::Stopped) stopOutput(other);
    }
    // Set before the range is moved onto audible tracks: when nothing is audible, the drive keeps
    // this place and stays stopped.
    st.frame = from;
    const DiscTrack* t = audibleRange(c.toc, &from, &to);
    if (!t || to <= from) return 0;  // nothing to hear from there: it stays stopped
    // Starting exactly at the track's start passes -1 rather than seconds; any other start passes
    // seconds counted from frame 0.
    const double fromSeconds = from == t->start ? -1.0 : double(from) / kFramesPerSecond;
    if (!m.output->startDisc(DiscSource(c.drive), t->number, fromSeconds, double(to) / kFramesPerSecond))
        return MCIERR_HARDWARE;
    st.mode = Mode::Playing;
    st.from = from;
    st.to = to;
    m.outputLetter = c.drive.letter;
    return 0;
}

int pauseOrStop(Command& c, bool pause)
{
    // Takes only the verb and the alias. Pausing when stopped or already paused does nothing;
    // stopping a paused drive also stops the output.
    if (c.words.size() > 2) return MCIERR_UNRECOGNIZED_KEYWORD;
    if (!c.media) return MCIERR_DEVICE_NOT_READY;
    DriveState& st = settle(c);
    if (st.mode == Mode::Playing && pause) {
        st.frame = heardFrame(st);
        mci().output->pauseDisc();
        st.mode = Mode::Paused;
    } else if (st.mode != Mode::Stopped && !(pause && st.mode == Mode::Paused)) {
        stopOutput(st);
    }
    return 0;
}

int seek(Command& c)
{
    // Takes exactly "seek <alias> to <place>". The place is checked against the disc before
    // settle(), so a bad place leaves playback untouched.
    if (c.words.size() != 4 || c.words[2] != QLatin1String("to"))
        return c.words.size() < 4 ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
    if (!c.media) return MCIERR_DEVICE_NOT_READY;
    int32_t frame = 0;
    if (c.words[3] == QLatin1String("start")) frame = firstFrame(c.toc);
    else if (c.words[3] == QLatin1String("end")) frame = c.toc.leadout - 1;
    else if (const int err = parsePosition(c, c.words[3], &frame)) return err;
    DriveState& st = settle(c);
    if (st.mode != Mode::Stopped) stopOutput(st);
    st.frame = frame;
    return 0;
}

int set(Command& c)
{
    const QStringList w = c.words.mid(2);
    if (w.size() == 3 && w[0] == QLatin1String("time") && w[1] == QLatin1String("format")) {
        // Changes the stored alias, so later commands through this alias read and write positions
        // in the new format.
        if (w[2] == QLatin1String("tmsf")) c.alias->format = TimeFormat::Tmsf;
        else if (w[2] == QLatin1String("msf")) c.alias->format = TimeFormat::Msf;
        else return MCIERR_BAD_TIME_FORMAT;
        return 0;
    }
    if (w.size() == 2 && w[0] == QLatin1String("door") &&
        (w[1] == QLatin1String("open") || w[1] == QLatin1String("closed"))) {
        DriveState& st = mci().drives[c.drive.letter];
        // The output is stopped only when it plays this drive. The reset after it sends the place
        // back to the first track.
        if (st.mode != Mode::Stopped && mci().outputLetter == c.drive.letter) stopOutput(st);
        st = DriveState();
        return SetDoorOpen(c.drive, w[1] == QLatin1String("open")) ? 0 : MCIERR_HARDWARE;
    }
    return w.isEmpty() ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
}

int status(Command& c)
{
    QStringList w = c.words.mid(2);
    const QString what = w.join(u' ');
    if (what == QLatin1String("media present")) {
        c.reply = c.media ? QStringLiteral("true") : QStringLiteral("false");
        return 0;
    }
    if (what == QLatin1String("mode")) {
        // An open door is reported before asking whether a disc is in.
        if (DoorOpen(c.drive)) c.reply = QStringLiteral("open");
        else if (!c.media) c.reply = QStringLiteral("not ready");
        else {
            const Mode mode = settle(c).mode;
            c.reply = mode == Mode::Playing  ? QStringLiteral("playing")
                      : mode == Mode::Paused ? QStringLiteral("paused")
                                             : QStringLiteral("stopped");
        }
        return 0;
    }
    // "track N length" or "length track N": a track's length.
    int n = 0;
    // Accepts "track N length" and "length track N". A bad number is reported before a missing
    // disc.
    if (w.size() == 3 && ((w[0] == QLatin1String("track") && w[2] == QLatin1String("length")) ||
                          (w[0] == QLatin1String("length") && w[1] == QLatin1String("track")))) {
        if (!number(w[0] == QLatin1String("track") ? w[1] : w[2], &n)) return MCIERR_BAD_INTEGER;
        if (!c.media) return MCIERR_DEVICE_NOT_READY;
        const DiscTrack* t = c.toc.track(n);
        if (!t) return MCIERR_OUTOFRANGE;
        c.reply = msf(t->frames);
        return 0;
    }
    const bool known = what == QLatin1String("position") || what == QLatin1String("current track") ||
                       what == QLatin1String("number of tracks") || what == QLatin1String("length");
    if (!known) return w.isEmpty() ? MCIERR_MISSING_PARAMETER : MCIERR_UNRECOGNIZED_KEYWORD;
    if (!c.media) return MCIERR_DEVICE_NOT_READY;
    if (what == QLatin1String("number of tracks")) {
        c.reply = QString::number(c.toc.tracks.size());
    } else if (what == QLatin1String("length")) {
        c.reply = msf(c.toc.leadout - firstFrame(c.toc));
    } else {
        DriveState& st = settle(c);
        const int32_t frame = position(c, st);
        const DiscTrack* t = c.toc.trackAt(frame);
        if (what == QLatin1String("current track")) c.reply = QString::number(t->number);
        else if (c.alias->format == TimeFormat::Tmsf) c.reply = two(t->number) + u':' + msf(frame - t->start);
        else c.reply = msf(frame + kLeadIn);
    }
    return 0;
}

int run(const QString& text, QString* reply)
{
    Command c;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    c.original = text.split(blanks, Qt::SkipEmptyParts);
    if (c.original.isEmpty()) return MCIERR_MISSING_COMMAND_STRING;
    for (const QString& w : c.original) c.words << w.toLower();
    // Every command is done on return: waiting and notification change nothing.
    for (qsizetype i = c.words.size() - 1; i >= 2; --i) {
        if (c.words[i] == QLatin1String("wait") || c.words[i] == QLatin1String("notify")) {
            c.words.removeAt(i);
            c.original.removeAt(i);
        }
    }
    const QString verb = c.words[0];
    if (verb == QLatin1String("open")) return open(c);
    if (verb == QLatin1String("close")) return close(c);
    static const QStringList verbs = {"play", "pause", "stop", "seek", "set", "status"};
    if (!verbs.contains(verb)) return MCIERR_UNRECOGNIZED_COMMAND;
    if (c.words.size() < 2) return MCIERR_MISSING_PARAMETER;
    auto it = mci().aliases.find(c.words[1]);
    if (it == mci().aliases.end()) return MCIERR_INVALID_DEVICE_NAME;
    c.alias = &it.value();
    // The alias stores only a letter, so the drive is looked up again for every command.
    const auto drive = OpticalDriveByLetter(c.alias->letter);
    if (!drive) return MCIERR_INVALID_DEVICE_NAME;  // the drive left the table
    c.drive = *drive;
    // Door commands move the door whatever is in the drive.
    if (verb != QLatin1String("set")) c.media = ReadDiscToc(c.drive, &c.toc);

    int err = 0;
    if (verb == QLatin1String("play")) err = play(c);
    else if (verb == QLatin1String("pause")) err = pauseOrStop(c, true);
    else if (verb == QLatin1String("stop")) err = pauseOrStop(c, false);
    else if (verb == QLatin1String("seek")) err = seek(c);
    else if (verb == QLatin1String("set")) err = set(c);
    else err = status(c);
    if (err == 0 && reply) *reply = c.reply;
    return err;
}

} // namespace

void SetCdAudioOutput(CdAudioOutput* output)
{
    Mci& m = mci();
    // A new output plays nothing yet. Clearing the letter makes settle() treat a drive that was
    // playing as stopped, at its last recorded place.
    if (m.output == output) return;
    m.output = output;
    m.outputLetter = QChar();
}

CdAudioOutput* CdAudioOutputInUse() { return mci().output; }

int mciSendString(const QString& command, QString* reply, int replyLength)
{
    QString answer;
    const int err = run(command, &answer);
    // The reply is cut to replyLength - 1 characters (5 gives at most 4). A length of zero or less
    // gives an empty reply. The error code comes back either way.
    if (reply) *reply = replyLength > 0 ? answer.left(replyLength - 1) : QString();
    return err;
}

void ResetMci()
{
    Mci& m = mci();
    // Stops the output only when a drive is playing or paused on it.
    if (m.output && !m.outputLetter.isNull()) m.output->stopDisc();
    m.aliases.clear();
    m.drives.clear();
    m.outputLetter = QChar();
}

} // namespace platform
