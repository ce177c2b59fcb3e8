// The page and link scanners: whatever a page holds, every link listed is
// one line, not longer than the limit, listed once (letter case ignored),
// and the lyric cut is empty or starts with its table tag.
#include "fuzz/fuzzsupport.h"

#include "core/harvest.h"
#include "platform/vbcontrols.h"
#include "tools/testfilenumber.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureApplication();
    FuzzedDataProvider in(data, size);
    core::PageBaseUrl = fuzz::Text(in, 80);
    const QString page = QString::fromUtf8(fuzz::RestBytes(in));

    platform::VbListBox list(QStringLiteral("List1"));
    core::ScanTextForMediaLinks(page, list);
    core::ScanImgLinks(page, list);
    QSet<QString> seen;
    for (const QString& link : list.Items()) {
        FUZZ_CHECK(!link.contains(u'\r') && !link.contains(u'\n'), link);
        FUZZ_CHECK(link.size() <= core::MaxLinkLength, link.left(80));
        FUZZ_CHECK(!link.isEmpty(), page.left(200));
        const QString folded = link.toLower();
        FUZZ_CHECK(!seen.contains(folded), link);
        seen.insert(folded);
    }

    static CTestFileNumber* extractor = &TestFileNumber();
    const QString lyrics = extractor->提取百度歌词(page);
    FUZZ_CHECK(lyrics.isEmpty() || lyrics.startsWith(QStringLiteral("<table width=580 ")), lyrics.left(80));
    FUZZ_CHECK(lyrics.size() <= page.size() + 80, QString::number(lyrics.size()));
    return 0;
}
