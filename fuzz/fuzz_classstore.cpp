// The class store: any store text reads; the text written from what was
// read reads back to the same keys and values, with no line it cannot read.
#include "fuzz/fuzzsupport.h"

#include "softbtn/classstore.h"

namespace {
std::string dump(const vabi::classstore::Hive& h)
{
    std::string out;
    for (const auto& k : h.Keys()) {
        out += "[" + k.path + "]\n";
        for (const auto& v : k.values) out += v.name + "=" + v.data + "|\n";
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vabi::classstore::Hive read;
    read.Parse(std::string(reinterpret_cast<const char*>(data), size));
    vabi::classstore::Hive again;
    again.Parse(read.Text());
    FUZZ_CHECK(dump(again) == dump(read), QString::fromStdString(dump(read) + "--\n" + dump(again)));
    FUZZ_CHECK(!again.Damaged(), QString::fromStdString(read.Text()));
    return 0;
}
