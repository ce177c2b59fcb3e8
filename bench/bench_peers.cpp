// The program beside other players of this machine, measured in one run,
// each started the same way and pinned to the same three CPUs (taskset -c
// 0-2): from its start to the first sound of an MP3 on the test sink, its
// resident memory while it plays (with its child processes), from its start
// to its window on the display and its resident memory idling there, and
// the silence between two WAV files in continuous play. The sound server's
// own tool (paplay) and the toolkit's bare window are measured beside them
// as references. Players that are not installed are skipped with the reason.
// Run it through bench/peers.sh (medians of 5, the table with the ratios).
#include "bench/benchsupport.h"
#include "tests/support/sinkrecorder.h"

#include "platform/settings.h"
#include "platform/textcodec.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <benchmark/benchmark.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Player {
    std::string name;
    QString program;                                       // "" when it is not there
    std::function<QStringList(const QString&)> sound;      // plays one file (null: not measured)
    QStringList window;                                    // shows its window, nothing played (empty: not measured)
    std::function<QStringList(const QString&, const QString&)> gap;  // plays two files in a row
    std::string missing;  // why it is skipped
};

QString prog() { return benchenv::WorkDir().path() + "/prog"; }

QString installed(const QString& name) { return QStandardPaths::findExecutable(name); }

// The prefix that runs a command as the unprivileged user (nobody) in a
// home of its own, with the same process id (setpriv and env only exec), so
// its window and memory are found as for any other player; empty (and why)
// when that cannot be arranged. The user reaches the sound server's socket
// through its folders, which are opened for passing through.
QStringList asUnprivileged(std::string* why)
{
    constexpr uid_t kNobody = 65534;
    const QString home = benchenv::WorkDir().path() + "/nobody-home";
    const QString runtime = home + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The work folder is passed through to reach the home.
    bool ok = ::chown(QFile::encodeName(home).constData(), kNobody, kNobody) == 0 &&
              ::chown(QFile::encodeName(runtime).constData(), kNobody, kNobody) == 0 &&
              ::chmod(QFile::encodeName(benchenv::WorkDir().path()).constData(), 0711) == 0;
    QString socket = qEnvironmentVariable("PULSE_SERVER");
    if (socket.startsWith(QLatin1String("unix:"))) socket = socket.mid(5);
    if (ok && socket.startsWith(u'/')) {
        ok = ::chmod(QFile::encodeName(socket).constData(), 0666) == 0;
        for (QString d = QFileInfo(socket).path(); ok && d != QLatin1String("/tmp") && d != QLatin1String("/");
             d = QFileInfo(d).path())
            ok = ::chmod(QFile::encodeName(d).constData(), 0711) == 0;
    }
    if (!ok || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty()) {
        *why = "VLC refuses to run as root, and it could not be given an unprivileged user";
        return {};
    }
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
            QStringLiteral("--clear-groups"), QStringLiteral("env"), "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime};
}

std::vector<Player>& players()
{
    static std::vector<Player> list;
    return list;
}

void addPlayers()
{
    auto& l = players();
    auto self = [](const std::string& name, const QString& path) {
        Player p;
        p.name = name;
        p.program = QFileInfo::exists(path) ? path : QString();
        p.missing = "not built: " + path.toStdString();
        p.sound = [path](const QString& f) { return QStringList{path, f}; };
        p.window = {path};
        // The first file given, the second after it in list 7, continuous play on.
        p.gap = [path](const QString& a, const QString& b) {
            platform::WriteAnsiLines(prog() + "/DocTempList.dat", {a, b});
            platform::SaveProgramSetting(QStringLiteral("连续播放"), QStringLiteral("是否"), QStringLiteral("1"));
            return QStringList{path, a};
        };
        return p;
    };
    l.push_back(self("quorvella", QStringLiteral(QUORVELLA_APP_PATH)));
    const QString before = qEnvironmentVariable("QUORVELLA_BENCH_BEFORE");
    if (!before.isEmpty()) l.push_back(self("quorvella_before", before));

    auto peer = [](const std::string& name, const QString& exe, const QStringList& opts, const QStringList& windowOpts) {
        Player p;
        p.name = name;
        p.program = installed(exe);
        p.missing = exe.toStdString() + " is not installed (bench/peers.sh installs it)";
        const QString path = p.program;
        p.sound = [path, opts](const QString& f) { return QStringList{path} + opts + QStringList{f}; };
        p.window = QStringList{path} + windowOpts;
        p.gap = [path, opts](const QString& a, const QString& b) { return QStringList{path} + opts + QStringList{a, b}; };
        return p;
    };
    l.push_back(peer("mpv", "mpv", {"--no-video", "--really-quiet"}, {"--force-window=yes", "--idle=yes", "--really-quiet"}));
    l.push_back(peer("audacious_gtk", "audacious", {"-G"}, {"-G"}));
    l.push_back(peer("audacious_qt", "audacious", {"-Q"}, {"-Q"}));
    l.push_back(peer("smplayer", "smplayer", {}, {}));
    Player vlc = peer("vlc", "vlc", {}, {});
    // VLC refuses to run as root: there it runs as the unprivileged user.
    if (geteuid() == 0 && !vlc.program.isEmpty()) {
        const QStringList as = asUnprivileged(&vlc.missing);
        if (as.isEmpty()) vlc.program.clear();
        auto wrap = [as](QStringList c) { return as + c; };
        const auto sound = vlc.sound;
        const auto gap = vlc.gap;
        vlc.sound = [wrap, sound](const QString& f) { return wrap(sound(f)); };
        vlc.gap = [wrap, gap](const QString& a, const QString& b) { return wrap(gap(a, b)); };
        vlc.window = wrap(vlc.window);
    }
    l.push_back(vlc);

    Player paplay;
    paplay.name = "paplay (reference)";
    paplay.program = installed("paplay");
    paplay.missing = "paplay is not installed";
    paplay.sound = [p = paplay.program](const QString& f) { return QStringList{p, f}; };
    l.push_back(paplay);
    Player bare;
    bare.name = "bare Qt window (reference)";
    bare.program = QStringLiteral(QUORVELLA_BARE_WINDOW_PATH);
    bare.window = {bare.program};
    l.push_back(bare);
}

// Starts `command` pinned to CPUs 0-2; its process id.
qint64 start(QProcess& p, const QStringList& command)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.insert("XDG_RUNTIME_DIR", benchenv::WorkDir().path() + "/runtime-child");
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("taskset"), QStringList{"-c", "0-2"} + command);
    p.waitForStarted(5000);
    return p.processId();
}

void stop(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
    QThread::msleep(300);
}

// Resident memory of a process and everything it started, in MiB.
double treeMiB(qint64 pid)
{
    std::vector<qint64> tree{pid};
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (size_t i = 0; i < tree.size(); ++i)
        for (const QString& d : procs) {
            bool ok = false;
            const qint64 child = d.toLongLong(&ok);
            if (!ok) continue;
            QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray s = stat.readAll();
            const QList<QByteArray> f = s.mid(s.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 1 && f[1].toLongLong() == tree[i]) tree.push_back(child);
        }
    double kib = 0;
    for (qint64 p : tree) kib += std::max<long>(0, benchenv::ResidentKiB(p));
    return kib / 1024.0;
}

bool windowShown(qint64 pid)
{
    QProcess x;
    x.start(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid", QString::number(pid)});
    x.waitForFinished(2000);
    return !x.readAllStandardOutput().trimmed().isEmpty();
}

bool usable(benchmark::State& state, const Player& p)
{
    if (p.program.isEmpty()) {
        state.SkipWithError(p.missing.c_str());
        return false;
    }
    return true;
}

// From the start to the MP3's first sound, and the memory one second later.
void firstSound(benchmark::State& state, const Player& p)
{
    if (!usable(state, p)) return;
    testenv::SinkRecorder rec;
    if (!benchenv::StartRecorder(state, rec)) return;
    const QString file = p.name.rfind("paplay", 0) == 0 ? benchenv::Fixture(QStringLiteral("tone440.wav"))
                                                        : benchenv::Fixture(QStringLiteral("tone440.mp3"));
    double mib = 0;
    for (auto _ : state) {
        QProcess proc;
        const int64_t t0 = testenv::SinkRecorder::NowMs();
        const qint64 pid = start(proc, p.sound(file));
        // Quiet enough for a player whose own level starts at half (SMPlayer).
        const int64_t heard = rec.waitForSound(0.003, 10, 15000);
        if (heard < 0) {
            state.SkipWithError("the file is not heard");
            stop(proc);
            return;
        }
        state.SetIterationTime(double(heard - t0) / 1000.0);
        QThread::msleep(1000);
        mib = treeMiB(pid);
        stop(proc);
    }
    state.counters["playing_MiB"] = mib;
}

// From the start to a window on the display, and the memory a second later.
void launchToWindow(benchmark::State& state, const Player& p)
{
    if (!usable(state, p)) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("needs a display (run under tests/services.sh)");
        return;
    }
    platform::WriteAnsiLines(prog() + "/DocTempList.dat", {});
    double mib = 0;
    for (auto _ : state) {
        QProcess proc;
        QElapsedTimer t;
        t.start();
        const qint64 pid = start(proc, p.window);
        bool shown = false;
        while (!shown && t.elapsed() < 15000) {
            shown = windowShown(pid);
            if (!shown) QThread::msleep(2);
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (!shown) {
            state.SkipWithError("no window appeared");
            stop(proc);
            return;
        }
        QThread::msleep(1000);
        mib = treeMiB(pid);
        stop(proc);
    }
    state.counters["idle_MiB"] = mib;
}

// Two WAV files in a row, each closed by a marker tone: the silence from
// the first one's marker to the second one's tone, less the file's own 40 ms.
void gap(benchmark::State& state, const Player& p)
{
    if (!usable(state, p)) return;
    testenv::SinkRecorder rec;
    if (!benchenv::StartRecorder(state, rec)) return;
    const QString a = benchenv::Fixture(QStringLiteral("marka.wav"));
    const QString b = benchenv::Fixture(QStringLiteral("markb.wav"));
    for (auto _ : state) {
        QProcess proc;
        const int64_t from = rec.frames();
        start(proc, p.gap(a, b));
        const bool through = benchenv::Spin([&] { return rec.toneSpan(0, 2640, from).last >= 0; }, 15000);
        stop(proc);
        const testenv::ToneSpan marker = rec.toneSpan(0, 1760, from);
        const testenv::ToneSpan next = rec.toneSpan(0, 660, std::max<int64_t>(marker.last, from));
        if (!through || marker.last < 0 || next.first < marker.last) {
            state.SkipWithError("the two files are not heard one after the other");
            return;
        }
        state.SetIterationTime(std::max(0.0, testenv::SinkRecorder::FramesToMs(next.first - marker.last) - 40) / 1000.0);
    }
}

void registerAll()
{
    addPlayers();
    for (const Player& p : players()) {
        auto reg = [&](const char* what, void (*f)(benchmark::State&, const Player&)) {
            benchmark::RegisterBenchmark((std::string(what) + "/" + p.name).c_str(), [f, &p](benchmark::State& s) { f(s, p); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        };
        if (p.sound) reg("FirstSound", firstSound);
        if (!p.window.isEmpty()) reg("LaunchToWindow", launchToWindow);
        if (p.gap) reg("WavGap", gap);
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
