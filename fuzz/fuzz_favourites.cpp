// TList.dat through the main window: any file loads (as far as it makes
// sense); a tree that is saved and loaded again has every node under the
// caption and the parent it had, and the list menus keep their captions.
#include "fuzz/fuzzsupport.h"

#include "mainwindow/real.h"
#include "platform/progfolder.h"

#include <QTreeWidgetItem>

namespace {
CReal& window()
{
    static CReal* r = [] {
        fuzz::EnsureApplication();
        return &real();
    }();
    return *r;
}

// Every node as "index: caption <- parent index".
QStringList shape(const CReal& r)
{
    QStringList out;
    const platform::VbTreeView* t = r.TreeView1;
    for (int i = 1; i <= t->NodeCount(); ++i) {
        const QTreeWidgetItem* n = t->Node(i);
        out << QStringLiteral("%1: %2 <- %3").arg(i).arg(platform::VbTreeView::TextOf(n)).arg(t->IndexOf(n->parent()));
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReal& r = window();
    const QString path = platform::ProgramFile(QStringLiteral("TList.dat"));
    fuzz::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    r.Menu_LoadMyFavrate_Click();
    const QStringList loaded = shape(r);
    QStringList menus;
    for (int n = 2; n <= 7; ++n) menus << r.LoadMenuOfList(n)->Caption() << r.SaveMenuOfList(n)->Caption();

    const QByteArray before = fuzz::ReadFile(path);
    r.Label5->ReleaseCaption();
    r.Label5->setCaption(QString());
    r.Menu_SaveMyFavrate_Click();
    if (fuzz::ReadFile(path) == before && !r.Label5->Caption().isEmpty()) return 0;  // refused: nothing written
    r.Menu_LoadMyFavrate_Click();
    FUZZ_CHECK(shape(r) == loaded, loaded.join(u'\n') + QStringLiteral("\n--\n") + shape(r).join(u'\n'));
    QStringList again;
    for (int n = 2; n <= 7; ++n) again << r.LoadMenuOfList(n)->Caption() << r.SaveMenuOfList(n)->Caption();
    FUZZ_CHECK(again == menus, menus.join(u'|'));
    return 0;
}
