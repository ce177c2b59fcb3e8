// The text codec: any bytes decode line by line; what is decoded and written
// again reads back the same; lines split without line breaks in them; cuts
// never exceed their byte limit and never split a character.
#include "fuzz/fuzzsupport.h"

#include "platform/textcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int limit = in.ConsumeIntegralInRange<int>(0, 64);
    const QByteArray bytes = fuzz::RestBytes(in);

    const QString text = platform::DecodeAnsi(bytes);
    // Saved (UTF-8) and read again: the same text.
    FUZZ_CHECK(platform::DecodeAnsi(platform::EncodeAnsi(text)) == text, text);

    const QStringList lines = platform::SplitLines(text);
    for (const QString& l : lines) FUZZ_CHECK(!l.contains(u'\r') && !l.contains(u'\n'), l);

    const QString gbkCut = platform::CutToGbkBytes(text, limit);
    FUZZ_CHECK(platform::GbkLength(gbkCut) <= limit, gbkCut);
    FUZZ_CHECK(text.startsWith(gbkCut), gbkCut);
    FUZZ_CHECK(gbkCut.isEmpty() || !gbkCut.back().isHighSurrogate(), gbkCut);
    const QString ansiCut = platform::CutToAnsiBytes(text, limit);
    FUZZ_CHECK(platform::EncodeAnsi(ansiCut).size() <= limit, ansiCut);
    FUZZ_CHECK(text.startsWith(ansiCut), ansiCut);
    FUZZ_CHECK(ansiCut.isEmpty() || !ansiCut.back().isHighSurrogate(), ansiCut);
    return 0;
}
