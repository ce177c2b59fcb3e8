// List files through the main window: a list file of any bytes loads (the
// load stores the list back at once); loading the stored file again gives
// the same entries, and no entry is blank or holds a line break.
#include "fuzz/fuzzsupport.h"

#include "core/favourites.h"
#include "mainwindow/real.h"
#include "platform/vbstr.h"

namespace {
CReal& window()
{
    static CReal* r = [] {
        fuzz::EnsureApplication();
        CReal& w = real();
        w.MyDocu();
        w.TreeView1->SelectNode(w.TreeView1->Node(7));
        return &w;
    }();
    return *r;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReal& r = window();
    const QString path = CReal::ListFilePath(7);
    fuzz::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    r.Menu_LoadSelfD_Click();
    const QStringList first = r.List1->Items();
    for (const QString& e : first) {
        FUZZ_CHECK(!vb::Trim(e).isEmpty(), e);
        FUZZ_CHECK(!e.contains(u'\r') && !e.contains(u'\n'), e);
    }
    r.Menu_LoadSelfD_Click();
    FUZZ_CHECK(r.List1->Items() == first, first.join(u'|') + QStringLiteral(" / ") + r.List1->Items().join(u'|'));
    return 0;
}
