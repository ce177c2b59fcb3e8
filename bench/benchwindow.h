// The main window as the play benchmarks use it (for programs that link the
// main window's library; the rest of bench/ need not).
#pragma once

#include "bench/benchsupport.h"
#include "core/playroad.h"
#include "mainwindow/real.h"
#include "players/form_cd.h"
#include "players/form_mmplayer.h"
#include "players/realvideo.h"

#include <QStringList>

namespace benchenv {

// The player windows go before the display connection: an engine still
// drawing when the process ends would meet a closed X library.
inline void UnloadPlayers()
{
    platform::UnloadForm<CForm_MMPlayer>();
    platform::UnloadForm<CRealVideo>();
    platform::UnloadForm<CForm_CD>();
}

// The main window on list 7, its play list holding `entries` and the play
// routine's array rebuilt from it.
inline CReal& WindowPlaying(const QStringList& entries)
{
    static const bool unloadsAtEnd = (AtEnd(UnloadPlayers), true);
    (void)unloadsAtEnd;
    CReal& r = real();
    if (r.TreeView1->NodeCount() == 0) {
        r.MyDocu();
        r.TreeView1->SelectNode(r.TreeView1->Node(7));
    }
    r.List1->Clear();
    r.List1->AddItems(entries);
    core::RebuildPlayListArray();
    return r;
}

} // namespace benchenv
