// The resume record: any file reads as four texts; a record written from
// texts that fit reads back the same, and whatever follows the four records
// in the file stays.
#include "fuzz/fuzzsupport.h"

#include "mainwindow/resumerecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    resume::ResumeRecord fresh;
    fresh.path = fuzz::Text(in, 220);
    fresh.serial = fuzz::Text(in, 16);
    fresh.position = fuzz::Text(in, 16);
    fresh.kind = fuzz::Text(in, 16);
    const QByteArray file = fuzz::RestBytes(in);
    const QString path = fuzz::Home() + QStringLiteral("/prog/PauseRec.txt");
    fuzz::WriteFile(path, file);

    const resume::ResumeRecord old = resume::ReadResumeRecord(path);
    const auto fits = [](const resume::ResumeRecord& r) {
        return resume::FitsRecord(r.path) && resume::FitsRecord(r.serial) && resume::FitsRecord(r.position) &&
               resume::FitsRecord(r.kind);
    };
    const auto same = [](const resume::ResumeRecord& a, const resume::ResumeRecord& b) {
        return a.path == b.path && a.serial == b.serial && a.position == b.position && a.kind == b.kind;
    };
    // A record read from a file of the Windows program may need more bytes in
    // UTF-8 than its record holds; only texts that fit are written.
    const QByteArray tail = file.size() > 800 ? file.mid(800) : QByteArray();
    for (const resume::ResumeRecord& r : {old, fresh}) {
        QString error;
        const bool written = resume::WriteResumeRecord(path, r, &error);
        FUZZ_CHECK(written == fits(r), error);
        if (!written) continue;
        FUZZ_CHECK(same(resume::ReadResumeRecord(path), r), r.path);
        FUZZ_CHECK(fuzz::ReadFile(path).mid(800) == tail, path);
    }
    return 0;
}
