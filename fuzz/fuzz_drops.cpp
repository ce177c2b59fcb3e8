// Drops from other programs: whatever a drag offers as text or as a list of
// addresses, the text taken is one line that is not blank, and no file
// taken holds a line break (a play-list entry is one line).
#include "fuzz/fuzzsupport.h"

#include "platform/dropdata.h"

#include <QMimeData>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApplication();
    FuzzedDataProvider in(data, size);
    QMimeData mime;
    const int parts = in.ConsumeIntegralInRange<int>(0, 7);
    if (parts & 1) mime.setData(QStringLiteral("text/plain"), fuzz::Bytes(in, 256));
    if (parts & 2) mime.setData(QStringLiteral("text/uri-list"), fuzz::Bytes(in, 256));
    if (parts & 4) mime.setData(QStringLiteral("text/plain;charset=utf-8"), fuzz::Bytes(in, 256));
    const platform::DropData d = platform::ReadDropData(&mime);
    FUZZ_CHECK(d.hasText == !d.text.isEmpty(), d.text);
    FUZZ_CHECK(!d.text.contains(u'\r') && !d.text.contains(u'\n'), d.text);
    if (d.hasText) {
        QString rest = d.text;
        rest.remove(u' ');
        rest.remove(u'\t');
        FUZZ_CHECK(!rest.isEmpty(), d.text);
    }
    FUZZ_CHECK(!(d.hasText && d.hasFiles), d.text);
    FUZZ_CHECK(d.hasFiles == !d.files.isEmpty(), d.firstFile());
    for (const QString& f : d.files) {
        FUZZ_CHECK(!f.isEmpty(), f);
        FUZZ_CHECK(!f.contains(u'\r') && !f.contains(u'\n'), f);
    }
    return 0;
}
