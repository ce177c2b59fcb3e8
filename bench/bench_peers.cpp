// The program beside other players of this machine, as a user meets them,
// each started the same way on the same CPUs, run by run: every player
// once per measure in a run (in an order that turns by one each run), so a
// busy moment of the machine falls on all of them alike.
//
// What a run measures, each from the moment the player is started:
//   FirstSound_<kind>  to the first sample of a tone on the test sink, timed
//                      on the sink's own clock (bench/livetape.h); for MP3
//                      and WMA also the memory a second later (playing_*)
//   Window             to a visible window, and the memory a second later
//                      (idle_*)
//   Video_<kind>       to the clip's first picture on the display
//   Gap_<kind>         two files of the same tone in a row in the player's
//                      continuous play: the silence between them
//                      (Gap_mp3_flac: an MP3 file, then a FLAC file)
//   Playing_<kind>     CPU time (user + system, percent of one CPU) and
//                      voluntary context switches (wake-ups) per second of
//                      a long file playing, over all the player's processes
//                      and threads
//   Minute_mp3         the memory after a minute of a long MP3 file
// Memory is given twice, summed over the player's processes: resident
// (RSS, every page it maps, shared libraries whole) and proportional (PSS,
// a page shared with other processes counted in part, so a player's helper
// processes add no library twice).
//
// Every start of every player is in a home of its own (HOME, the XDG
// folders and runtime folder, the program folder), new: a player meets no
// play list, history or settings of an earlier measure. Before the first
// run every player is used once (WarmUp): started with nothing to play,
// then playing a file; each later start's home is a copy of what that first
// use left, as a user meets a player after it (warmUp says what is kept),
// and its files are in the page cache. The program's profile has continuous
// play on, as a user who plays lists has it. The players run as one
// unprivileged user, the user the sound server runs as (bench/peers.sh), so
// each reaches it as a user's session does, shared memory included. The
// sound server's tool (paplay), libmpv alone and the toolkit's bare window
// are measured beside them as references. A player that is not installed, or that fails a
// measure in two runs without ever passing it, is skipped with the reason.
//
// Run it through bench/peers.sh, which sets it up from its flags
// (QUORVELLA_PEERS_CPUS, _RUNS, _PLAY, _MINUTE, _USER) and prints the tables.
#include "bench/benchsupport.h"
#include "bench/livetape.h"

#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using benchenv::LiveTape;

namespace {

// --- what the run is told ---------------------------------------------------

struct Options {
    QString cpus = QStringLiteral("0-2");  // where every player runs (taskset -c)
    int runs = 5;
    int playSeconds = 10;    // CPU and wake-ups are averaged over this much playing
    int minuteSeconds = 60;  // the memory is read after this much playing
};

const Options& options()
{
    static const Options o = [] {
        Options o;
        if (qEnvironmentVariableIsSet("QUORVELLA_PEERS_CPUS")) o.cpus = qEnvironmentVariable("QUORVELLA_PEERS_CPUS");
        auto number = [](const char* name, int& v) {
            bool ok = false;
            const int n = qEnvironmentVariableIntValue(name, &ok);
            if (ok && n > 0) v = n;
        };
        number("QUORVELLA_PEERS_RUNS", o.runs);
        number("QUORVELLA_PEERS_PLAY", o.playSeconds);
        number("QUORVELLA_PEERS_MINUTE", o.minuteSeconds);
        return o;
    }();
    return o;
}

void say(const std::string& line) { std::fprintf(stderr, "peers: %s\n", line.c_str()); }

// --- the media played --------------------------------------------------------

QString mediaDir() { return benchenv::WorkDir().path() + "/media"; }
QString mediaFile(const QString& name) { return mediaDir() + u'/' + name; }

// Each of the two files of a gap: long enough that a player that sets the
// next file up late in the first one (VLC's WAV) is still measured.
constexpr double kJoinedSeconds = 5.0;
constexpr char kMagenta[] = "0xFF00FF";  // the clips' picture: no player draws it itself

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + args);
    return p.waitForFinished(120000) && p.exitCode() == 0;
}

// A 440 Hz tone at half of full scale, `seconds` long, written by `codec`.
bool tone(const QString& file, double seconds, const QStringList& codec)
{
    const QString source = QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=%1").arg(seconds);
    return ffmpeg(QStringList{"-f", "lavfi", "-i", source, "-ac", "2", "-ar", "44100", "-map_metadata", "-1",
                              "-fflags", "+bitexact", "-flags", "+bitexact"} +
                  codec + QStringList{file});
}

// The kinds of audio file: the name's ending a user's file of that kind
// has, and how ffmpeg writes it.
struct AudioKind {
    QString ending;
    QStringList codec;
};

const std::map<QString, AudioKind>& audioKinds()
{
    static const std::map<QString, AudioKind> m{
        {"wav", {"wav", {"-c:a", "pcm_s16le"}}},
        {"mp3", {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "0", "-write_id3v1", "0"}}},
        {"flac", {"flac", {"-c:a", "flac"}}},
        {"ogg", {"ogg", {"-c:a", "libvorbis", "-q:a", "4"}}},
        {"wma", {"wma", {"-c:a", "wmav2", "-b:a", "128k", "-f", "asf"}}},
        {"m4a", {"m4a", {"-c:a", "aac", "-b:a", "128k"}}},
        {"alac", {"m4a", {"-c:a", "alac"}}},
        {"rm", {"rm", {"-c:a", "ac3", "-b:a", "192k", "-f", "rm"}}},
    };
    return m;
}

// The file of the tone `what` ("sound", "joina", "joinb", "long") of a kind.
QString audioFile(const QString& what, const QString& kind)
{
    return mediaFile(what + u'_' + kind + u'.' + audioKinds().at(kind).ending);
}

// A magenta picture with the tone, 3 s.
bool clip(const QString& file, const QStringList& codecs)
{
    return ffmpeg(QStringList{"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=320x240:r=25:d=3").arg(kMagenta),
                              "-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=3", "-map", "0:v",
                              "-map", "1:a", "-ac", "2", "-pix_fmt", "yuv420p", "-map_metadata", "-1"} +
                  codecs + QStringList{file});
}

const QStringList kFirstSoundKinds{"wav", "mp3", "wma", "m4a"};
const QStringList kGapKinds{"wav", "mp3", "flac", "ogg", "wma", "m4a", "alac", "rm"};

bool makeMedia()
{
    QDir().mkpath(mediaDir());
    // Readable by the unprivileged user the players run as.
    QFile::setPermissions(mediaDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    const double longSeconds = std::max(options().minuteSeconds, options().playSeconds + 5) + 20;
    bool ok = true;
    for (const QString& kind : kFirstSoundKinds) ok = ok && tone(audioFile("sound", kind), 3, audioKinds().at(kind).codec);
    for (const QString& kind : kGapKinds) {
        ok = ok && tone(audioFile("joina", kind), kJoinedSeconds, audioKinds().at(kind).codec) &&
             QFile::copy(audioFile("joina", kind), audioFile("joinb", kind));
    }
    for (const QString kind : {"wav", "mp3"}) ok = ok && tone(audioFile("long", kind), longSeconds, audioKinds().at(kind).codec);
    ok = ok && clip(mediaFile("picture.mp4"), {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "-b:a", "128k"}) &&
         clip(mediaFile("picture.avi"), {"-c:v", "mpeg4", "-q:v", "3", "-c:a", "libmp3lame", "-b:a", "128k", "-f", "avi"});
    return ok;
}

// --- the players -------------------------------------------------------------

struct Player {
    std::string name;
    QString program;                                      // "" when it is not there
    std::string missing;                                  // why it is skipped then
    std::function<QStringList(const QStringList&)> play;  // plays the files in a row
    QStringList window;                                   // shows its window, nothing played
    // What the player's profile holds in a new home before a start (`home`
    // is HOME; the start plays `files`, none for the window); nothing when
    // unset.
    std::function<void(const QString& home, const QStringList& files)> profile;
    std::vector<std::string> does;                        // the measures it takes part in (name prefixes)
    bool takesPart(const std::string& measure) const
    {
        for (const std::string& d : does)
            if (measure.rfind(d, 0) == 0) return true;
        return false;
    }
};

QString installed(const QString& name) { return QStandardPaths::findExecutable(name); }

// The user the players run as (QUORVELLA_PEERS_USER, a user id): the one
// the sound server runs as, so each player reaches it as in a user's own
// session (the server shares memory only with clients of its own user), and
// never root, which VLC refuses. Unset: the bench's own user.
std::optional<uid_t> playersUser()
{
    bool ok = false;
    const uint id = qEnvironmentVariable("QUORVELLA_PEERS_USER").toUInt(&ok);
    if (!ok || id == geteuid()) return std::nullopt;
    return uid_t(id);
}

// The prefix that runs a player as that user with the same process id
// (setpriv only execs), so its window and memory are found by its id.
QStringList asPlayersUser()
{
    const std::optional<uid_t> user = playersUser();
    if (!user) return {};
    const QString id = QString::number(*user);
    return {QStringLiteral("setpriv"), "--reuid=" + id, "--regid=" + id, QStringLiteral("--clear-groups")};
}

std::vector<Player>& players()
{
    static std::vector<Player> list;
    return list;
}

const std::vector<std::string> kEverything{""};
const std::vector<std::string> kAudioOnly{"FirstSound", "Window", "Gap", "Playing", "Minute"};

// The program's own folder in a home (QUORVELLA_HOME).
QString programFolder(const QString& home) { return home + "/.local/share/quorvella"; }

// The program: the first file given, the rest after it in list 7, and
// continuous play on in its settings, as a user's list plays.
Player program(const std::string& name, const QString& path)
{
    Player p;
    p.name = name;
    p.program = QFileInfo::exists(path) ? path : QString();
    p.missing = "not built: " + path.toStdString();
    p.play = [path](const QStringList& files) { return QStringList{path, files.first()}; };
    p.window = {path};
    p.profile = [](const QString& home, const QStringList& files) {
        // The settings the run made once (addPlayers) where the home has
        // none yet (the first start); it keeps them from then on.
        const QString settings = platform::SettingsFilePath(platform::ProgramTitle());
        const QString config = home + "/.config/quorvella";
        QDir().mkpath(config);
        const QString own = config + u'/' + QFileInfo(settings).fileName();
        if (!QFileInfo::exists(own)) QFile::copy(settings, own);
        QDir().mkpath(programFolder(home));
        platform::WriteAnsiLines(programFolder(home) + "/DocTempList.dat", files.size() > 1 ? files : QStringList{});
    };
    p.does = kEverything;
    return p;
}

Player peer(const std::string& name, const QString& exe, const QStringList& opts, const QStringList& windowOpts,
            const std::vector<std::string>& does)
{
    Player p;
    p.name = name;
    p.program = installed(exe);
    p.missing = exe.toStdString() + " is not installed (bench/peers.sh installs it)";
    const QString path = p.program;
    p.play = [path, opts](const QStringList& files) { return QStringList{path} + opts + files; };
    p.window = QStringList{path} + windowOpts;
    p.does = does;
    return p;
}

// VLC refuses to run as root.
Player vlc()
{
    // Its question about network access comes once, at its first start.
    Player v = peer("vlc", "vlc", {"--no-qt-privacy-ask"}, {"--no-qt-privacy-ask"}, kEverything);
    if (geteuid() == 0 && !playersUser()) {
        v.program.clear();
        v.missing = "VLC refuses to run as root (bench/peers.sh runs the players as an unprivileged user)";
    }
    return v;
}

Player reference(const std::string& name, const QString& path, const std::vector<std::string>& does)
{
    Player p;
    p.name = name + " (reference)";
    p.program = QFileInfo::exists(path) ? path : QString();
    p.missing = path.toStdString() + " is not there";
    p.play = [path](const QStringList& files) { return QStringList{path, files.first()}; };
    p.window = {path};
    p.does = does;
    return p;
}

void addPlayers()
{
    auto& l = players();
    l.push_back(program("quorvella", QStringLiteral(QUORVELLA_APP_PATH)));
    // Builds from before a change, one or more (separated by ':').
    const QStringList befores = qEnvironmentVariable("QUORVELLA_BENCH_BEFORE").split(u':', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < befores.size(); ++i)
        l.push_back(program(befores.size() == 1 ? std::string("quorvella before") : "quorvella before " + std::to_string(i + 1),
                            befores[i]));
    // mpv with its window, as every other player has one.
    l.push_back(peer("mpv", "mpv", {"--force-window=yes", "--really-quiet"},
                     {"--force-window=yes", "--idle=yes", "--really-quiet"}, kEverything));
    l.push_back(peer("audacious gtk", "audacious", {"-G"}, {"-G"}, kAudioOnly));
    l.push_back(peer("audacious qt", "audacious", {"-Q"}, {"-Q"}, kAudioOnly));
    l.push_back(peer("smplayer", "smplayer", {}, {}, kEverything));
    l.push_back(vlc());
    l.push_back(reference("paplay", installed("paplay"),
                          {"FirstSound_wav", "FirstSound_mp3", "Playing_wav", "Playing_mp3"}));
    l.push_back(reference("libmpv alone", QStringLiteral(QUORVELLA_ENGINE_ALONE_PATH), {"FirstSound"}));
    l.push_back(reference("bare Qt window", QStringLiteral(QUORVELLA_BARE_WINDOW_PATH), {"Window"}));
    // Continuous play for the program's lists: saved once here, copied into
    // each start's new home.
    platform::SaveProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否"), QStringLiteral("1"));
    // The unprivileged user passes through the work folder to the media and
    // to the homes it owns.
    ::chmod(QFile::encodeName(benchenv::WorkDir().path()).constData(), 0711);
}

// --- processes ---------------------------------------------------------------

// A process's start time (clock ticks after boot) and parent; false when
// it is gone.
bool readStat(qint64 pid, qint64* parent, qint64* started, double* cpuSeconds = nullptr)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray s = stat.readAll();
    // Fields from the state on (the third); utime, stime are the 14th and
    // 15th, the start time the 22nd.
    const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 20) return false;
    *parent = f[1].toLongLong();
    *started = f[19].toLongLong();
    if (cpuSeconds) *cpuSeconds = double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
    return true;
}

// A process and everything it started, with their start times.
std::map<qint64, qint64> tree(qint64 pid)
{
    std::map<qint64, qint64> parents, starts;
    for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 p = d.toLongLong(&ok);
        qint64 parent = 0, started = 0;
        if (ok && readStat(p, &parent, &started)) {
            parents[p] = parent;
            starts[p] = started;
        }
    }
    std::map<qint64, qint64> out;
    if (!starts.count(pid)) return out;
    out[pid] = starts[pid];
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [p, parent] : parents)
            if (out.count(parent) && !out.count(p)) {
                out[p] = starts[p];
                grew = true;
            }
    }
    return out;
}

// The memory of a process and everything it started, in MiB: resident
// (every page mapped, shared ones whole in each process) and proportional
// (a shared page in part), summed over the processes.
struct Memory {
    double rss = 0;
    double pss = 0;
};

Memory treeMemory(qint64 pid)
{
    Memory m;
    for (const auto& [p, started] : tree(pid)) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(p));
        if (!rollup.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            const double kib = line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble();
            if (line.startsWith("Rss:")) m.rss += kib / 1024.0;
            else if (line.startsWith("Pss:")) m.pss += kib / 1024.0;
        }
    }
    return m;
}

// Notes a player's memory as counters `<what>_RSS_MiB` and `<what>_PSS_MiB`.
void noteMemory(benchmark::State& state, const std::string& what, qint64 pid)
{
    const Memory m = treeMemory(pid);
    state.counters[what + "_RSS_MiB"] = m.rss;
    state.counters[what + "_PSS_MiB"] = m.pss;
}

// CPU seconds and voluntary context switches of every process and thread
// below `pid`, per process.
struct Usage {
    std::map<qint64, double> cpu;
    std::map<qint64, long> switches;
};

long voluntarySwitches(qint64 pid)
{
    long n = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& t : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks + u'/' + t + "/status");
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) n += line.mid(24).trimmed().toLong();
    }
    return n;
}

Usage usage(qint64 pid)
{
    Usage u;
    for (const auto& [p, started] : tree(pid)) {
        qint64 parent = 0, since = 0;
        double cpu = 0;
        if (!readStat(p, &parent, &since, &cpu)) continue;
        u.cpu[p] = cpu;
        u.switches[p] = voluntarySwitches(p);
    }
    return u;
}

// The measure and player that runs now, for the players' logs.
std::string& runName()
{
    static std::string name;
    return name;
}

// Under QUORVELLA_PEERS_LOGS=DIR each start's standard error goes to a file
// there named for the measure, player and run, with the moment of the start
// (and of the first sound, where one is timed) on the steady clock in its
// last lines, so a trace the player prints can be set against them.
QString logFile()
{
    const QString dir = qEnvironmentVariable("QUORVELLA_PEERS_LOGS");
    if (dir.isEmpty() || runName().empty()) return {};
    QDir().mkpath(dir);
    QString name = QString::fromStdString(runName());
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]+")), QStringLiteral("-"));
    return dir + u'/' + name + QStringLiteral(".log");
}

void appendToLog(const QString& file, const QByteArray& line)
{
    QFile f(file);
    if (!file.isEmpty() && f.open(QIODevice::Append)) f.write(line + '\n');
}

// Where a player's first start left its home (warmUp), by player; every
// later start of the player begins with a copy.
std::map<std::string, QString>& firstHomes()
{
    static std::map<std::string, QString> m;
    return m;
}

// A home of its own for one start of a player: HOME with the XDG folders
// in their usual places and a runtime folder, all new, owned by the
// players' user; it goes when the start is over. HOME holds a copy of what
// the player's first start left (`first`, nothing before it) and what the
// player's profile adds for this start.
class FreshHome {
public:
    explicit FreshHome(const QString& first)
    {
        static int count = 0;
        root_ = QStringLiteral("%1/starts/%2").arg(benchenv::WorkDir().path()).arg(++count);
        for (const char* d : {"/home/.config", "/home/.local/share", "/home/.local/state", "/home/.cache", "/runtime"})
            QDir().mkpath(root_ + d);
        QFile::setPermissions(root_ + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!first.isEmpty() && QProcess::execute(QStringLiteral("cp"), {"-a", first + "/.", home()}) != 0)
            say("the home of a first start could not be copied: " + first.toStdString());
    }
    ~FreshHome() { QDir(root_).removeRecursively(); }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

    QString home() const { return root_ + "/home"; }

    // Keeps a copy of HOME as it is now in `to`, or of the files `to` has
    // not got yet.
    enum class Keep { All, NewFilesOnly };
    void keep(const QString& to, Keep what = Keep::All) const
    {
        QDir().mkpath(to);
        const QStringList cp = what == Keep::All ? QStringList{"-a"} : QStringList{"-a", "--no-clobber"};
        // (cp's status for a file it leaves alone differs between its versions.)
        if (QProcess::execute(QStringLiteral("cp"), cp + QStringList{home() + "/.", to}) != 0 && what == Keep::All)
            say("the home of a first start could not be kept: " + to.toStdString());
    }

    // Hands everything in it to the players' user.
    void handOver() const
    {
        const std::optional<uid_t> user = playersUser();
        if (!user) return;
        auto give = [&](const QString& path) { return ::chown(QFile::encodeName(path).constData(), *user, *user) == 0; };
        bool ok = give(root_);
        QDirIterator it(root_, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) ok = give(it.next()) && ok;
        if (!ok) say("a new home could not be handed to the players' user: " + root_.toStdString());
    }

    void into(QProcessEnvironment& env) const
    {
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_DATA_HOME", home() + "/.local/share");
        env.insert("XDG_STATE_HOME", home() + "/.local/state");
        env.insert("XDG_CACHE_HOME", home() + "/.cache");
        env.insert("XDG_RUNTIME_DIR", root_ + "/runtime");
        env.insert("QUORVELLA_HOME", programFolder(home()));
    }

private:
    QString root_;
};

// A player started pinned to the run's CPUs, as the players' user, in a
// new home (with the player's profile for `files`); stopped with everything
// it started when it goes.
class Launch {
public:
    Launch(const Player& p, const QStringList& command, const QStringList& files = {}, int64_t tapeFrame = 0)
        : home_(firstHomes().count(p.name) ? firstHomes().at(p.name) : QString()), from_(tapeFrame)
    {
        if (p.profile) p.profile(home_.home(), files);
        home_.handOver();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        home_.into(env);
        proc_.setProcessEnvironment(env);
        proc_.setWorkingDirectory(home_.home());
        proc_.setStandardOutputFile(QProcess::nullDevice());
        log_ = logFile();
        // Appended to by both: the player's lines and the moments noted here.
        if (!log_.isEmpty()) QFile::remove(log_);
        proc_.setStandardErrorFile(log_.isEmpty() ? QProcess::nullDevice() : log_, QIODevice::Append);
        startedUs_ = LiveTape::NowUs();
        proc_.start(QStringLiteral("taskset"), QStringList{"-c", options().cpus} + asPlayersUser() + command);
        proc_.waitForStarted(5000);
        pid_ = proc_.processId();
    }
    ~Launch() { stop(); }
    // Ends the player and everything it started.
    void stop()
    {
        if (stopped_) return;
        stopped_ = true;
        const std::map<qint64, qint64> all = tree(pid_);
        proc_.terminate();
        if (!proc_.waitForFinished(5000)) {
            proc_.kill();
            proc_.waitForFinished(5000);
        }
        // What it started and left behind (the same processes: same start time).
        for (const auto& [p, started] : all) {
            qint64 parent = 0, now = 0;
            if (p != pid_ && readStat(p, &parent, &now) && now == started) ::kill(pid_t(p), SIGKILL);
        }
        appendToLog(log_, "peers: started " + QByteArray::number(startedUs_));
        QThread::msleep(300);
    }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    qint64 pid() const { return pid_; }
    const FreshHome& home() const { return home_; }
    int64_t startedUs() const { return startedUs_; }
    int64_t tapeFrame() const { return from_; }
    bool running() const { return proc_.state() == QProcess::Running; }
    // A moment worth noting in the log, on the steady clock.
    void note(const char* what, int64_t us) const { appendToLog(log_, "peers: " + QByteArray(what) + ' ' + QByteArray::number(us)); }

private:
    FreshHome home_;
    QString log_;
    QProcess proc_;
    qint64 pid_ = 0;
    int64_t startedUs_ = 0;
    int64_t from_ = 0;
    bool stopped_ = false;
};

// --- what is heard and seen --------------------------------------------------

// About -50 dB: below this a frame is silent. The tones are at -6 dB, and
// still far above it in a player whose own level starts at half (SMPlayer).
constexpr uint16_t kQuiet = 100;
constexpr int64_t kSilentRun = LiveTape::kRate / 1000;  // a shorter dip is part of the sound

LiveTape* tape(std::string* why)
{
    static std::unique_ptr<LiveTape> t;
    static std::string failed;
    if (!t && failed.empty()) {
        t = std::make_unique<LiveTape>();
        QString reason;
        if (!t->start(&reason)) {
            failed = reason.toStdString();
            t.reset();
        }
    }
    *why = failed;
    return t.get();
}

bool quietFor(const LiveTape& t, double ms)
{
    const int64_t end = t.frames();
    for (uint16_t v : t.levels(end - LiveTape::MsToFrames(ms), end))
        if (v > kQuiet) return false;
    return true;
}

// Waits until the sink has been silent for a while (the last player gone)
// and drops the older recording; false when it stays loud.
bool awaitSilence(LiveTape& t)
{
    QElapsedTimer w;
    w.start();
    while (!quietFor(t, 300)) {
        if (w.elapsed() > 5000) return false;
        QThread::msleep(20);
    }
    t.forget(t.frames() - LiveTape::kRate);
    return true;
}

// The first sounding frame from `from` on, waiting up to `ms`; -1 when none.
int64_t firstSoundFrame(const LiveTape& t, int64_t from, int ms)
{
    QElapsedTimer w;
    w.start();
    for (int64_t at = from;; QThread::msleep(2)) {
        const int64_t end = t.frames();
        const std::vector<uint16_t> lv = t.levels(at, end);
        for (size_t i = 0; i < lv.size(); ++i)
            if (lv[i] > kQuiet) return at + int64_t(i);
        at = std::max(at, end);
        if (w.elapsed() > ms) return -1;
    }
}

// The moment of a frame, once enough has been recorded after it; -1 when
// the recording stalls.
int64_t momentOf(const LiveTape& t, int64_t frame)
{
    QElapsedTimer w;
    w.start();
    while (t.frames() < frame + LiveTape::kRate && w.elapsed() < 5000) QThread::msleep(10);
    return t.timeOfFrame(frame);
}

// Two files of the same tone in a row: how much of it was heard so far and
// the silence around the moment the first file's tone ends (a quarter of a
// second either side), which is where the second one joins.
struct Join {
    int64_t heard = 0;    // frames of sound from the first on
    int64_t silence = 0;  // frames of silence at the join
};

Join findJoin(const std::vector<uint16_t>& lv)
{
    constexpr int64_t kFirst = int64_t(kJoinedSeconds * LiveTape::kRate);
    constexpr int64_t kNear = LiveTape::kRate / 4;
    Join j;
    int64_t quiet = 0;
    bool begun = false;
    for (uint16_t v : lv) {
        if (v <= kQuiet) {
            if (begun) ++quiet;
            continue;
        }
        begun = true;
        if (quiet >= kSilentRun && j.heard >= kFirst - kNear && j.heard <= kFirst + kNear) j.silence += quiet;
        else if (quiet < kSilentRun) j.heard += quiet;
        quiet = 0;
        ++j.heard;
    }
    return j;
}

// Watches the display from a thread and a connection of its own: the
// moment it first shows the clips' magenta over a fair area. It reads a
// line of the screen every 48, which any picture of a video's size crosses
// several times, every few milliseconds: little work for the display
// server the players draw through.
class PictureWatch {
public:
    PictureWatch() : thread_([this] { run(); }) {}
    ~PictureWatch()
    {
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }
    int64_t shownAt() const { return shownAt_; }
    bool failed() const { return failed_; }

private:
    static bool magenta(uint32_t px) { return (px >> 16 & 0xFF) > 180 && (px >> 8 & 0xFF) < 80 && (px & 0xFF) > 180; }

    void run()
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            failed_ = true;
            xcb_disconnect(c);
            return;
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        // The last player's picture gone first.
        while (!stop_ && shows(c, screen)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ready_ = true;
        while (!stop_ && shownAt_ < 0) {
            if (shows(c, screen)) shownAt_ = LiveTape::NowUs();
            else std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        xcb_disconnect(c);
    }

    static bool shows(xcb_connection_t* c, const xcb_screen_t* s)
    {
        std::vector<xcb_get_image_cookie_t> rows;
        for (int y = 24; y < s->height_in_pixels; y += 48)
            rows.push_back(xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, 0, int16_t(y), s->width_in_pixels, 1, ~0u));
        int lit = 0;
        for (xcb_get_image_cookie_t row : rows) {
            xcb_get_image_reply_t* img = xcb_get_image_reply(c, row, nullptr);
            if (!img) continue;
            const auto* px = reinterpret_cast<const uint32_t*>(xcb_get_image_data(img));
            const int n = xcb_get_image_data_length(img) / 4;
            for (int i = 0; i < n; ++i) lit += magenta(px[i]) ? 1 : 0;
            free(img);
        }
        return lit >= 150;
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> failed_{false};
    std::atomic<int64_t> shownAt_{-1};
    std::thread thread_;
};

bool windowShown(qint64 pid)
{
    QProcess x;
    x.start(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid", QString::number(pid)});
    x.waitForFinished(2000);
    return !x.readAllStandardOutput().trimmed().isEmpty();
}

// --- the measures ------------------------------------------------------------

// Whether the player's window shows within 15 s of its start.
bool awaitWindow(const Launch& run)
{
    while (LiveTape::NowUs() - run.startedUs() < 15000000) {
        if (windowShown(run.pid())) return true;
        QThread::msleep(2);
    }
    return false;
}

// What each measure gives: its figure in "value" (ms, percent or MiB), and
// its further figures as counters of their own.
void fail(benchmark::State& state, const std::string& why) { state.SkipWithError(why.c_str()); }

LiveTape* soundReady(benchmark::State& state)
{
    std::string why;
    LiveTape* t = tape(&why);
    if (!t) fail(state, why);
    else if (!awaitSilence(*t)) {
        fail(state, "the sink does not fall silent");
        t = nullptr;
    }
    return t;
}

void firstSound(benchmark::State& state, const Player& p, const QString& kind)
{
    LiveTape* t = soundReady(state);
    if (!t) return;
    const QStringList files{audioFile("sound", kind)};
    Launch run(p, p.play(files), files, t->frames());
    const int64_t heard = firstSoundFrame(*t, run.tapeFrame(), 10000);
    if (heard < 0) return fail(state, "not heard");
    const int64_t at = momentOf(*t, heard);
    if (at < 0) return fail(state, "the recording of the sink stalls");
    run.note("heard", at);
    state.counters["value"] = double(at - run.startedUs()) / 1000.0;
    if (kind == QLatin1String("mp3") || kind == QLatin1String("wma")) noteMemory(state, "playing", run.pid());
}

void launchToWindow(benchmark::State& state, const Player& p)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return fail(state, "needs a display (run under tests/services.sh)");
    Launch run(p, p.window);
    if (!awaitWindow(run)) return fail(state, "no window appeared");
    state.counters["value"] = double(LiveTape::NowUs() - run.startedUs()) / 1000.0;
    QThread::msleep(1000);
    noteMemory(state, "idle", run.pid());
}

void videoStart(benchmark::State& state, const Player& p, const QString& kind)
{
    PictureWatch watch;
    QElapsedTimer w;
    w.start();
    while (!watch.ready() && !watch.failed() && w.elapsed() < 5000) QThread::msleep(5);
    if (!watch.ready()) return fail(state, watch.failed() ? "no display" : "the last picture stays on the screen");
    const QStringList files{mediaFile("picture." + kind)};
    Launch run(p, p.play(files), files);
    while (watch.shownAt() < 0 && LiveTape::NowUs() - run.startedUs() < 15000000) QThread::msleep(5);
    if (watch.shownAt() < 0) return fail(state, "no picture shown");
    run.note("shown", watch.shownAt());
    state.counters["value"] = double(watch.shownAt() - run.startedUs()) / 1000.0;
}

void gap(benchmark::State& state, const Player& p, const QString& first, const QString& second)
{
    LiveTape* t = soundReady(state);
    if (!t) return;
    constexpr int64_t kEnough = int64_t((kJoinedSeconds + 0.3) * LiveTape::kRate);
    const QStringList files{audioFile("joina", first), audioFile("joinb", second)};
    Launch run(p, p.play(files), files, t->frames());
    Join j;
    for (bool ended = false; !ended && LiveTape::NowUs() - run.startedUs() < 20000000;) {
        ended = !run.running();
        QThread::msleep(50);
        j = findJoin(t->levels(run.tapeFrame(), t->frames()));
        if (j.heard >= kEnough) break;
    }
    if (j.heard == 0) return fail(state, "not heard");
    if (j.heard < kEnough)
        return fail(state, j.heard < int64_t(kJoinedSeconds * LiveTape::kRate * 0.9) ? "the first file stops early"
                                                                                    : "the second file is not heard after the first");
    state.counters["value"] = LiveTape::FramesToMs(j.silence);
}

// Whether the sink carried sound over the last `ms`.
bool sounding(const LiveTape& t, int ms)
{
    const int64_t end = t.frames();
    for (uint16_t v : t.levels(end - LiveTape::MsToFrames(ms), end))
        if (v > kQuiet) return true;
    return false;
}

void playing(benchmark::State& state, const Player& p, const QString& kind)
{
    LiveTape* t = soundReady(state);
    if (!t) return;
    const QStringList files{audioFile("long", kind)};
    Launch run(p, p.play(files), files, t->frames());
    if (firstSoundFrame(*t, run.tapeFrame(), 10000) < 0) return fail(state, "not heard");
    // Its start behind it.
    QThread::msleep(1000);
    const Usage before = usage(run.pid());
    const int64_t from = LiveTape::NowUs();
    for (int s = 0; s < options().playSeconds; ++s) {
        QThread::msleep(1000);
        t->forget(t->frames() - LiveTape::kRate);
    }
    const Usage after = usage(run.pid());
    const double seconds = double(LiveTape::NowUs() - from) / 1e6;
    if (!sounding(*t, 200)) return fail(state, "it stopped playing");
    double cpu = 0, switches = 0;
    for (const auto& [pid, c] : after.cpu) cpu += c - (before.cpu.count(pid) ? before.cpu.at(pid) : 0);
    for (const auto& [pid, n] : after.switches)
        switches += double(n - (before.switches.count(pid) ? before.switches.at(pid) : 0));
    state.counters["value"] = 100.0 * cpu / seconds;
    state.counters["wakeups_per_s"] = switches / seconds;
}

void minute(benchmark::State& state, const Player& p, const QString& kind)
{
    LiveTape* t = soundReady(state);
    if (!t) return;
    const QStringList files{audioFile("long", kind)};
    Launch run(p, p.play(files), files, t->frames());
    if (firstSoundFrame(*t, run.tapeFrame(), 10000) < 0) return fail(state, "not heard");
    for (int s = 0; s < options().minuteSeconds; ++s) {
        QThread::msleep(1000);
        t->forget(t->frames() - LiveTape::kRate);
    }
    if (!sounding(*t, 200)) return fail(state, "it stopped playing");
    const Memory m = treeMemory(run.pid());
    state.counters["value"] = m.rss;
    state.counters["PSS_MiB"] = m.pss;
}

// A player's first use, which a user meets once: a start with its window
// and nothing to play makes its profile (settings, the registries some
// build at their first start: Audacious its plugins, the program its
// control library's registration); a start playing a file then adds what
// a first play makes (SMPlayer what its mpv can do, shader caches) and
// brings what it reads from the disk into the page cache. Every later start
// of the player begins with a copy of the first start's home and the files
// the playing start added, none it changed: no play list, no history.
void warmUp(benchmark::State& state, const Player& p)
{
    const QString kept = QStringLiteral("%1/first-homes/%2").arg(benchenv::WorkDir().path()).arg(firstHomes().size());
    {
        Launch first(p, p.window);
        const bool shown = awaitWindow(first);
        QThread::msleep(1000);
        first.stop();
        first.home().keep(kept);
        firstHomes()[p.name] = kept;
        if (!shown) return fail(state, "no window appeared");
    }
    const QStringList files{audioFile("sound", "mp3")};
    Launch run(p, p.play(files), files);
    QThread::msleep(3000);
    const bool started = run.running();
    run.stop();
    run.home().keep(kept, FreshHome::Keep::NewFilesOnly);
    if (!started) fail(state, "it does not start");
}

// --- the runs ----------------------------------------------------------------

struct Measure {
    std::string name;
    std::function<void(benchmark::State&, const Player&)> run;
};

std::vector<Measure> measuresOfARun()
{
    using namespace std::placeholders;
    std::vector<Measure> m;
    for (const QString& kind : kFirstSoundKinds)
        m.push_back({"FirstSound_" + kind.toStdString(), std::bind(firstSound, _1, _2, kind)});
    m.push_back({"Window", launchToWindow});
    for (const QString kind : {"mp4", "avi"}) m.push_back({"Video_" + kind.toStdString(), std::bind(videoStart, _1, _2, kind)});
    for (const QString& kind : kGapKinds)
        m.push_back({"Gap_" + kind.toStdString(), std::bind(gap, _1, _2, kind, kind)});
    m.push_back({"Gap_mp3_flac", std::bind(gap, _1, _2, QStringLiteral("mp3"), QStringLiteral("flac"))});
    for (const QString kind : {"wav", "mp3"}) m.push_back({"Playing_" + kind.toStdString(), std::bind(playing, _1, _2, kind)});
    m.push_back({"Minute_mp3", std::bind(minute, _1, _2, QStringLiteral("mp3"))});
    return m;
}

// A player that failed a measure in two runs and never passed it is not
// asked again (it cannot play that kind of file).
struct Record {
    int passed = 0;
    int failed = 0;
};
std::map<std::string, Record>& records()
{
    static std::map<std::string, Record> r;
    return r;
}

void measureOnce(benchmark::State& state, const Measure& m, const Player& p, int run)
{
    static int lastRun = -1;
    if (run != lastRun) {
        lastRun = run;
        say(run == 0 ? "every player started once"
                     : "run " + std::to_string(run) + " of " + std::to_string(options().runs));
    }
    Record& r = records()[m.name + "/" + p.name];
    runName() = m.name + "/" + p.name + "/" + std::to_string(run);
    for (auto _ : state) {
        if (p.program.isEmpty()) {
            state.SkipWithError(p.missing.c_str());
            break;
        }
        if (r.failed >= 2 && r.passed == 0) {
            state.SkipWithError("failed in two runs");
            break;
        }
        m.run(state, p);
    }
    if (state.error_occurred()) {
        if (!p.program.isEmpty() && r.failed < 2) say(m.name + " / " + p.name + ": failed in run " + std::to_string(run));
        ++r.failed;
    } else {
        ++r.passed;
    }
}

void registerAll()
{
    say("making the media");
    if (!makeMedia()) say("some media could not be made; what plays them fails");
    addPlayers();
    const std::vector<Player>& ps = players();
    auto reg = [](const Measure& m, const Player& p, int run) {
        benchmark::RegisterBenchmark((m.name + "/" + p.name + "/" + std::to_string(run)).c_str(),
                                     [m, &p, run](benchmark::State& s) { measureOnce(s, m, p, run); })
            ->Iterations(1);
    };
    static const Measure warm{"WarmUp", warmUp};
    for (const Player& p : ps)
        if (p.name.find("(reference)") == std::string::npos) reg(warm, p, 0);
    static const std::vector<Measure> measures = measuresOfARun();
    for (int run = 1; run <= options().runs; ++run)
        for (const Measure& m : measures)
            for (size_t i = 0; i < ps.size(); ++i) {
                // Each run starts one player later than the one before.
                const Player& p = ps[(i + size_t(run) - 1) % ps.size()];
                if (p.takesPart(m.name)) reg(m, p, run);
            }
}

} // namespace

int main(int argc, char** argv)
{
    benchenv::Setup setup;
    setup.screen = benchenv::Screen::DisplayWhenThere;
    setup.wholeHome = true;
    setup.withApplication = registerAll;
    return benchenv::Run(argc, argv, setup);
}
