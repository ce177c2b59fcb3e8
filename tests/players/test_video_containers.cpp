// Video in the containers and codecs cameras and phones write, played from
// the list as a user plays it: the player window the item goes to shows
// itself with the clip's picture in it, sized to the picture's aspect, and
// the clip's sound is heard. Some containers do not tell the picture's size
// before its first frame is decoded (MPEG-4 video in MP4 and QuickTime); the
// windows show and size themselves for them all the same.
// The clips are made by ffmpeg when the test runs: a plain colour that the
// test looks for on the screen, and a 440 Hz tone.
#include "tests/mainwindow/playroad_fixture.h"
#include "tests/support/pictures.h"

#include "core/settingkeys.h"
#include "players/realplayercontrol.h"

#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

using namespace platform;

namespace {

// The clips' colour (red, green, blue), as ffmpeg's colour source takes it.
constexpr QRgb kClipColour = 0x3070D0;

bool nearClipColour(QRgb c)
{
    return std::abs(qRed(c) - qRed(kClipColour)) <= 24 && std::abs(qGreen(c) - qGreen(kClipColour)) <= 24 &&
           std::abs(qBlue(c) - qBlue(kClipColour)) <= 24;
}

// The share of the pixels of `img` (every 4th of every 4th line) in the clip's colour.
double clipColourShare(const QImage& img)
{
    int all = 0, hits = 0;
    for (int y = 0; y < img.height(); y += 4)
        for (int x = 0; x < img.width(); x += 4, ++all) hits += nearClipColour(img.pixel(x, y));
    return all ? double(hits) / all : 0;
}

bool shown(QWidget& w) { return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed(); }

class VideoContainers : public PlayRoadSound {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs the X11 display";
        PlayRoadSound::SetUp();
    }
    // A 4 s clip of the clip colour and a 440 Hz tone at tree/name.
    QString makeClip(const QString& name, const QStringList& codecs)
    {
        const QString path = tree + u'/' + name;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 QStringLiteral("color=c=0x%1:size=320x240:rate=25:duration=4").arg(kClipColour, 6, 16, QChar(u'0')),
                                 "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=4", "-map", "0:v",
                                 "-map", "1:a", "-ac", "2", "-pix_fmt", "yuv420p"} +
                         codecs + QStringList{path});
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
            ADD_FAILURE() << "ffmpeg: " << ffmpeg.readAllStandardError().toStdString();
            return {};
        }
        return path;
    }
};

} // namespace

TEST_F(VideoContainers, EachShowsItsPictureInItsPlayerWindowAndIsHeard)
{
    if (!ready()) return;
    struct Case {
        const char* file;
        QStringList codecs;
        bool realPlayer;  // the RealPlayer window plays it, else the Windows Media window
    };
    const Case cases[] = {
        {"camera.mp4", {"-c:v", "mpeg4", "-c:a", "aac"}, true},
        {"h264.mp4", {"-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac"}, true},
        {"camera.mkv", {"-c:v", "mpeg4", "-c:a", "aac"}, true},
        {"camera.avi", {"-c:v", "mpeg4", "-c:a", "aac"}, false},
        {"camera.mov", {"-c:v", "mpeg4", "-c:a", "aac"}, false},
    };
    // Both windows keep the picture's aspect, as the user may have chosen.
    core::kMediaKeepAspect.SaveOn(true);
    core::kRealVideoKeepAspect.SaveOn(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString clip = makeClip(QString::fromLatin1(c.file), c.codecs);
        ASSERT_FALSE(clip.isEmpty());
        fill({clip});
        r.List1->setListIndex(0);
        r.List1_DblClick();

        QWidget* window = c.realPlayer ? static_cast<QWidget*>(FormIfLoaded<CRealVideo>())
                                       : static_cast<QWidget*>(FormIfLoaded<CForm_MMPlayer>());
        ASSERT_TRUE(window) << "the item went to the other player";
        ASSERT_TRUE(testenv::WaitFor([&] { return shown(*window); })) << "the player window did not show";
        QWidget* control = c.realPlayer ? static_cast<QWidget*>(RealVideo().RealAudio1)
                                        : static_cast<QWidget*>(Form_MMPlayer().MPlayer1);
        // The middle of the picture area holds the clip's picture.
        const auto middle = [&] {
            const QRect area(control->mapToGlobal(QPoint(0, 0)), control->size());
            return QRect(area.center() - QPoint(area.width() / 4, area.height() / 4), area.size() / 2);
        };
        double share = 0;
        EXPECT_TRUE(testenv::WaitFor([&] { return (share = clipColourShare(testenv::ScreenArea(middle()))) > 0.9; }))
            << "the clip's colour covers " << share << " of the picture's middle";
        EXPECT_TRUE(hears(440)) << "the clip's tone is not heard";
        if (c.realPlayer) {
            EXPECT_EQ(RealVideo().RealAudio1->RealGetClipWidth(), 320);
            EXPECT_EQ(RealVideo().RealAudio1->RealGetClipHeight(), 240);
        }
        unloadPlayers();
        ASSERT_TRUE(silentAt(440)) << "the clip still sounds after its window went";
    }
}
