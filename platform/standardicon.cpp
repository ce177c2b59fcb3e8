/*
 * Hands out icons whose engine asks the application style for its standard picture only when the
 * icon is first painted, measured or asked for a pixmap. Every drawing and sizing call of the
 * engine goes through icon(), which fetches the style's icon once per engine and keeps it. isNull
 * answers without fetching. A copy made through clone() starts unresolved and fetches again on its
 * own first use.
 */
#include "platform/standardicon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>

namespace platform {

namespace {
class StandardIconEngine final : public QIconEngine {
public:
    explicit StandardIconEngine(QStyle::StandardPixmap which) : which_(which) {}

    void paint(QPainter* p, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(p, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // The style always has a picture for its standard icons (its own, when
    // the theme has none); saying so keeps a check for null from looking it up.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("StandardIcon"); }
    QIconEngine* clone() const override { return new StandardIconEngine(which_); }

private:
    // Resolves once. resolved_, not icon_.isNull(), marks the lookup as done, so a style that
    // returns an empty icon is not asked again on every paint.
    const QIcon& icon()
    {
        if (!resolved_) {
            icon_ = QApplication::style()->standardIcon(which_);
            resolved_ = true;
        }
        return icon_;
    }

    QStyle::StandardPixmap which_;
    QIcon icon_;
    bool resolved_ = false;
};
} // namespace

QIcon StandardIcon(QStyle::StandardPixmap which) { return QIcon(new StandardIconEngine(which)); }

} // namespace platform
