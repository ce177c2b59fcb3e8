// Settings: any file reads; what a file read gives is written and read again
// the same; names and values of any text (backslashes, blanks at the ends,
// line breaks, comment marks, "=" and brackets) read back exactly.
#include "fuzz/fuzzsupport.h"

#include "platform/settings.h"

namespace {
QString dump(const platform::SettingsEntries& e)
{
    QString out;
    for (auto it = e.cbegin(); it != e.cend(); ++it)
        out += u'[' + it.key().first + QStringLiteral("] ") + it.key().second + QStringLiteral(" = ") + it.value() + u'\n';
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    platform::SettingsEntries written;
    const int n = in.ConsumeIntegralInRange<int>(0, 6);
    for (int i = 0; i < n; ++i) {
        const QString section = fuzz::Text(in, 12);
        const QString key = fuzz::Text(in, 12);
        written.insert({section, key}, fuzz::Text(in, 24));
    }
    const platform::SettingsEntries back = platform::ParseSettingsFileText(platform::SettingsFileText(written));
    FUZZ_CHECK(back == written, dump(written) + QStringLiteral("--\n") + dump(back));

    const platform::SettingsEntries read = platform::ParseSettingsFileText(fuzz::RestBytes(in));
    const platform::SettingsEntries again = platform::ParseSettingsFileText(platform::SettingsFileText(read));
    FUZZ_CHECK(again == read, dump(read) + QStringLiteral("--\n") + dump(again));
    return 0;
}
