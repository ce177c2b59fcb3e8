#include "core/playdispatch.h"
#include "core/playbackstate.h"
#include "mainwindow/real.h"

namespace core {

void RebuildPlayListArray()
{
    CReal& r = real();
    PlaybackState& s = PS();
    const QStringList entries = r.List1->Items();
    const qsizetype n = entries.size();
    if (n < 1) {
        s.PlayListArray = QStringList{QString(), QString()};
        s.ItemCount = 0;
        s.CurrentIndex = 0;
        r.Label5->setCaption(QStringLiteral("请加载点歌单!"));
        return;
    }
    QStringList a;
    a.reserve(n + 2);
    a << QString();
    a << entries;
    a << QString();
    s.PlayListArray = a;
    s.ItemCount = static_cast<int32_t>(n);
    if (s.CurrentIndex > s.ItemCount || s.CurrentIndex == 0) s.CurrentIndex = 1;
    r.Label5->setCaption(QStringLiteral("多媒体文件列表已被更新！"));
}

} // namespace core
