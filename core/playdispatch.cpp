#include "core/playdispatch.h"
#include "core/playbackstate.h"
#include "mainwindow/real.h"

namespace core {

// PENDING(play routine): the play routine lands with the player windows.
void PlayCurrentItem()
{
    if (PlayCurrentItemHook) PlayCurrentItemHook();
}

void RebuildPlayListArray()
{
    CReal& r = real();
    const bool saved = r.Menu_SaveList_Click();
    const QString saveStatus = r.Label5->Caption();

    PlaybackState& s = PS();
    const int n = r.List1->ListCount();
    if (n < 1) {
        s.PlayListArray = QStringList{QString(), QString()};
        s.ItemCount = 0;
        s.CurrentIndex = 0;
        r.Label5->setCaption(QStringLiteral("请加载点歌单!"));
    } else {
        QStringList a;
        a.reserve(n + 2);
        a << QString();
        a << r.List1->Items();
        a << QString();
        s.PlayListArray = std::move(a);
        s.ItemCount = n;
        if (s.CurrentIndex > n || s.CurrentIndex <= 0) s.CurrentIndex = 1;
        r.Label5->setCaption(QStringLiteral("多媒体文件列表已被更新！"));
    }
    // A list that could not be stored must not look stored.
    if (!saved) r.Label5->setCaption(saveStatus);
    r.list3更新();
}

} // namespace core
