// Powering off: the recorder that stands in under QUORVELLA_TEST=1, and the
// real request against a stand-in logind on a private dbus-daemon and a
// stand-in systemctl first on PATH. The real request is only ever made with
// both stand-ins in place; otherwise the test refuses to run.
#include "tests/support/testenv.h"

#include "platform/effects.h"
#include "platform/poweroff.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>

using namespace platform;

namespace {

// Sets an environment variable for the object's lifetime, then puts back the earlier state: the
// old value if the variable was set before, otherwise no variable at all.
class EnvVar {
public:
    // The members are declared in the order name_, had_, old_, so had_ and old_ read the earlier
    // state before the body overwrites it.
    EnvVar(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvVar()
    {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }
private:
    const char* name_;
    // Tells "unset" apart from "set to empty", which old_ alone cannot, so the destructor restores
    // the right one of the two.
    bool had_;
    QByteArray old_;
};

TEST(PowerOffRecorder, RecordsTheRequestAndAnswersAsTold)
{
    struct Case { bool force; const char* answer; const char* recorded; bool result; };
    // Forcing only adds " force" to the recorded effect. The answer alone decides the result:
    // "refused" gives false, and an empty answer gives true. For example, {true, "refused"}
    // records "poweroff force" and returns false.
    const Case cases[] = {
        {false, "", "poweroff", true},
        {true, "", "poweroff force", true},
        {false, "refused", "poweroff", false},
        {true, "refused", "poweroff force", false},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so the variable is restored at the end of each case and cannot
        // leak into the next one.
        EnvVar answer("QUORVELLA_TEST_POWEROFF", c.answer);
        // Cleared first so that the list holds exactly this call's single effect.
        ClearRecordedEffects();
        EXPECT_EQ(PowerOff(c.force), c.result) << c.recorded << " " << c.answer;
        EXPECT_EQ(RecordedEffects(), QStringList{QString::fromLatin1(c.recorded)});
    }
}

// A private system bus, a stand-in logind on it, and a stand-in systemctl
// that logs its arguments and exits with the code in systemctl.rc.
class PowerOffTest : public ::testing::Test {
protected:
    QString dir;
    QString log;
    QString busAddress;
    std::unique_ptr<EnvVar> pathVar, busVar;
    QProcess bus, logind;

    void SetUp() override
    {
        // The counter gives each test its own folder (poweroff1, poweroff2, ...), so a socket or
        // log left by an earlier test cannot be picked up.
        static int n = 0;
        dir = testenv::Root() + QStringLiteral("/poweroff%1").arg(++n);
        QDir().mkpath(dir + "/bin");
        log = dir + "/calls.log";
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is missing (scripts/install-deps.sh installs it)";

        busAddress = "unix:path=" + dir + "/system_bus";
        testenv::WriteFile(dir + "/bus.conf",
                           "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>system</type><listen>" + busAddress.toUtf8() + "</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
                           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n");
        bus.start(daemon, {"--config-file=" + dir + "/bus.conf", "--nofork", "--print-address"});
        // With --print-address the daemon writes its address once it listens, so readable output
        // means clients can now connect.
        ASSERT_TRUE(bus.waitForReadyRead(testenv::kHangMs)) << "dbus-daemon did not start";

        // Appends "systemctl <args>" to the shared log and exits with the number that each case
        // writes to systemctl.rc.
        testenv::WriteFile(dir + "/bin/systemctl", "#!/bin/sh\necho \"systemctl $*\" >> '" + log.toUtf8() +
                                                       "'\nexit $(cat '" + dir.toUtf8() + "/systemctl.rc')\n");
        QFile::setPermissions(dir + "/bin/systemctl", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        pathVar = std::make_unique<EnvVar>("PATH", QFile::encodeName(dir + "/bin") + ':' + qgetenv("PATH"));
        busVar = std::make_unique<EnvVar>("DBUS_SYSTEM_BUS_ADDRESS", busAddress.toUtf8());

        // Never ask the real system.
        ASSERT_EQ(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"), busAddress);
        ASSERT_EQ(QStandardPaths::findExecutable("systemctl"), dir + "/bin/systemctl");
    }
    void TearDown() override
    {
        for (QProcess* p : {&logind, &bus}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(5000);
        }
    }
    void startLogind(const char* mode)
    {
        logind.start(QStringLiteral(LOGIND_STANDIN_PATH), {busAddress, log, QString::fromLatin1(mode)});
        ASSERT_TRUE(logind.waitForReadyRead(testenv::kHangMs)) << "the stand-in logind did not start";
        ASSERT_EQ(logind.readAll().trimmed(), "ready");
    }
    QStringList calls() const
    {
        return QString::fromUtf8(testenv::ReadFile(log)).split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(PowerOffTest, LogindFirstThenSystemctlAndOnlyASuccessCounts)
{
    const QString logindCall = QStringLiteral("logind PowerOff false");
    struct Case {
        const char* name;
        const char* logind;  // accept, deny, none (bus without logind), nobus
        int systemctlExit;
        bool force;
        bool result;
        QStringList calls;
    };
    // The expected order of attempts: if logind accepts, systemctl is never run, even with a
    // failing exit code. If logind is denied or absent, or the bus is missing, systemctl decides
    // the result by its exit code.
    const QList<Case> cases = {
        {"accepted", "accept", 1, false, true, {logindCall}},
        {"accepted, forced", "accept", 1, true, true, {logindCall}},
        {"access denied, systemctl succeeds", "deny", 0, false, true, {logindCall, "systemctl poweroff"}},
        {"access denied, systemctl fails", "deny", 1, false, false, {logindCall, "systemctl poweroff"}},
        {"access denied, forced", "deny", 0, true, true, {logindCall, "systemctl poweroff -i"}},
        {"no service", "none", 0, false, true, {"systemctl poweroff"}},
        {"no service, systemctl fails", "none", 1, true, false, {"systemctl poweroff -i"}},
        {"no bus", "nobus", 0, false, true, {"systemctl poweroff"}},
        {"no bus, systemctl fails", "nobus", 1, false, false, {"systemctl poweroff"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sees only its own calls.
        QFile::remove(log);
        testenv::WriteFile(dir + "/systemctl.rc", QByteArray::number(c.systemctlExit));
        const QByteArray mode(c.logind);
        if (mode == "accept" || mode == "deny") startLogind(c.logind);
        std::unique_ptr<EnvVar> noBus;
        // Points at a socket that does not exist. Leaving the loop body restores the fixture's
        // private address.
        if (mode == "nobus") noBus = std::make_unique<EnvVar>("DBUS_SYSTEM_BUS_ADDRESS", QFile::encodeName("unix:path=" + dir + "/nosuch"));

        EXPECT_EQ(SystemPowerOff(c.force), c.result);
        EXPECT_EQ(calls(), c.calls);

        // Stopped after each case so that a later "none" or "nobus" case never finds the previous
        // case's logind.
        if (logind.state() != QProcess::NotRunning) {
            logind.kill();
            logind.waitForFinished(5000);
        }
    }
}

TEST_F(PowerOffTest, UnderTestNothingIsAskedWithoutAPrivateBus)
{
    testenv::WriteFile(dir + "/systemctl.rc", "0");
    startLogind("accept");
    {
        // With an empty address, or the real system bus path, the call returns false before asking
        // anything, although logind would accept and systemctl would exit 0.
        EnvVar noBus("DBUS_SYSTEM_BUS_ADDRESS", "");
        EXPECT_FALSE(SystemPowerOff(false));
    }
    {
        EnvVar systemBus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/dbus/system_bus_socket");
        EXPECT_FALSE(SystemPowerOff(true));
    }
    EXPECT_EQ(calls(), QStringList());
}

} // namespace
