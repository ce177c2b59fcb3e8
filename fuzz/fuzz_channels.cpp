// Channel lists through the main window: any file loads; every programme
// listed has a name and an address, each one line without blanks at its
// ends, and the programme box lists exactly the names.
#include "fuzz/fuzzsupport.h"

#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/vbinputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CReal* r = [] {
        fuzz::EnsureApplication();
        return &real();
    }();
    const QString path = platform::ProgramFile(QStringLiteral("C2Tv.dat"));
    fuzz::WriteFile(path, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    r->ChannelTable.clear();
    r->加载节目表到Combo2(path);
    QStringList names;
    for (const CReal::ChannelEntry& e : r->ChannelTable) {
        for (const QString& t : {e.name, e.address}) {
            FUZZ_CHECK(!t.isEmpty(), e.name + QStringLiteral(" -> ") + e.address);
            FUZZ_CHECK(!t.contains(u'\r') && !t.contains(u'\n'), t);
            FUZZ_CHECK(!t.startsWith(u' ') && !t.endsWith(u' '), t);
        }
        names << e.name;
    }
    QStringList shown;
    for (int i = 0; i < r->Combo2->ListCount(); ++i) shown << r->Combo2->List(i);
    FUZZ_CHECK(shown == names, shown.join(u'|'));
    return 0;
}
