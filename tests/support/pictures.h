// What a test sees of a picture: how many colours a stretch of it holds (a
// plain or black area one or two, a clip's picture many), and a stretch of
// the screen as the display shows it now.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QSet>

namespace testenv {

// Distinct colours (four bits a channel) among every `step`-th pixel of
// every `step`-th line.
inline int ColourCount(const QImage& img, int step = 5)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += step)
        for (int x = 0; x < img.width(); x += step) seen.insert(img.pixel(x, y) & 0xF0F0F0);
    return int(seen.size());
}

// The screen's pixels at `r` (screen coordinates).
inline QImage ScreenArea(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

} // namespace testenv
