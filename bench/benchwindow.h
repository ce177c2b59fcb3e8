// The main window as the play benchmarks use it (for programs that link the
// main window's library; the rest of bench/ need not).
#pragma once

#include "core/playdispatch.h"
#include "mainwindow/real.h"

#include <QStringList>

namespace benchenv {

// The main window on list 7, its play list holding `entries` and the play
// routine's array rebuilt from it.
inline CReal& WindowPlaying(const QStringList& entries)
{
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
