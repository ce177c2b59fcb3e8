// Shared pieces of the mixer tests: pactl against the test sound server, and
// a fixture that puts the server back as it found it (sink level and mute,
// the default source, the sources a test added).
#pragma once

#include "tests/players/playertest.h"

#include "platform/soundserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <unistd.h>
#include <vector>

namespace mixertest {

// Runs pactl; its standard output, trimmed ("" when it failed).
inline QString Pactl(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("pactl"), args);
    if (!p.waitForFinished(testenv::kHangMs) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline QString TestSink() { return qEnvironmentVariable("QUORVELLA_TEST_SINK"); }

// The raw channel volumes pactl shows ("Volume: front-left: 32768 / 50% / ...").
inline std::vector<uint32_t> Volumes(const QString& kind, const QString& name)
{
    std::vector<uint32_t> v;
    const QString out = Pactl({QStringLiteral("get-%1-volume").arg(kind), name});
    static const QRegularExpression re(QStringLiteral(":\\s*(\\d+)\\s*/\\s*\\d+%"));
    for (auto it = re.globalMatch(out); it.hasNext();) v.push_back(it.next().captured(1).toUInt());
    return v;
}
inline bool Muted(const QString& kind, const QString& name)
{
    return Pactl({QStringLiteral("get-%1-mute").arg(kind), name}).endsWith(QLatin1String("yes"));
}

inline QJsonArray List(const QString& what)
{
    return QJsonDocument::fromJson(Pactl({QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), what}).toUtf8())
        .array();
}

// This process's playback streams (sink inputs) or record streams (source outputs).
inline QJsonArray OwnStreams(const QString& what)
{
    QJsonArray mine;
    const QString pid = QString::number(getpid());
    for (const QJsonValue& s : List(what))
        if (s[QStringLiteral("properties")][QStringLiteral("application.process.id")].toString() == pid) mine.append(s);
    return mine;
}
inline std::vector<uint32_t> StreamVolumes(const QJsonValue& stream)
{
    std::vector<uint32_t> v;
    const QJsonObject vol = stream[QStringLiteral("volume")].toObject();
    for (const QString& ch : {QStringLiteral("front-left"), QStringLiteral("front-right")})
        if (vol.contains(ch)) v.push_back(uint32_t(vol[ch][QStringLiteral("value")].toInt()));
    return v;
}

// Records the monitor and restores the server at the end of each test.
class MixerFixture : public playertest::PlayerFixture {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        playertest::PlayerFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        defaultSource_ = Pactl({QStringLiteral("get-default-source")});
        ASSERT_TRUE(platform::SoundServer::Instance().IsConnected());
    }
    void TearDown() override
    {
        for (const QString& m : modules_) Pactl({QStringLiteral("unload-module"), m});
        if (!defaultSource_.isEmpty()) Pactl({QStringLiteral("set-default-source"), defaultSource_});
        Pactl({QStringLiteral("set-sink-volume"), TestSink(), QStringLiteral("100%")});
        Pactl({QStringLiteral("set-sink-mute"), TestSink(), QStringLiteral("0")});
        platform::SoundServer& s = platform::SoundServer::Instance();
        s.SetWaveVolume(platform::kSoundVolumeNorm);
        s.SetWaveMute(false);
        s.SetWaveBalance(platform::kSoundVolumeNorm, platform::kSoundVolumeNorm);
        s.WaitIdle(testenv::kHangMs);
        PlayerFixture::TearDown();
    }
    // Adds a null source; it is removed again after the test.
    void AddSource(const QString& name, const QString& description)
    {
        const QString id = Pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                  QStringLiteral("source_name=") + name, QStringLiteral("description=") + description});
        ASSERT_FALSE(id.isEmpty()) << "no null source " << name.toStdString();
        modules_ << id;
    }

private:
    QStringList modules_;
    QString defaultSource_;
};

} // namespace mixertest
