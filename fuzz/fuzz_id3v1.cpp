// ID3v1 tags: a tag read from any file is 128 bytes starting "TAG"; a tag
// written leaves the audio bytes alone, puts exactly the record written at
// the end, and its texts never take more than their field's bytes.
#include "fuzz/fuzzsupport.h"

#include "core/id3v1tag.h"
#include "platform/textcodec.h"

// Builds a song file from whatever input remains after five texts and a genre are drawn, reads its
// tag, writes a new one, and rereads the file to compare it with the audio that was there before.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString title = fuzz::Text(in, 40);
    const QString artist = fuzz::Text(in, 40);
    const QString album = fuzz::Text(in, 40);
    const QString year = fuzz::Text(in, 8);
    const QString comment = fuzz::Text(in, 40);
    const int genre = in.ConsumeIntegralInRange<int>(0, 255);
    const QByteArray file = fuzz::RestBytes(in);
    const QString path = fuzz::Home() + QStringLiteral("/prog/song.mp3");
    fuzz::WriteFile(path, file);

    core::Id3v1Tag old;
    const core::Id3v1Read read = core::ReadId3v1Tag(path, &old);
    FUZZ_CHECK(read != core::Id3v1Read::Failed, path);
    const bool tagged = read == core::Id3v1Read::Found;
    // Only the last 128 bytes count, so a file of 127 bytes or fewer is untagged.
    FUZZ_CHECK(tagged == (file.size() >= 128 && file.right(128).startsWith("TAG")), path);
    // The written file must be this audio plus one record, so an existing tag is replaced, not
    // followed by a second.
    const QByteArray audio = tagged ? file.left(file.size() - 128) : file;

    const core::Id3v1Tag tag = core::Id3v1Tag::Make(title, artist, album, year, comment, genre);
    FUZZ_CHECK(tag.HasMarker(), title);
    QString error;
    FUZZ_CHECK(core::WriteId3v1Tag(path, tag, &error), error);
    const QByteArray after = fuzz::ReadFile(path);
    FUZZ_CHECK(after.size() == audio.size() + 128, path);
    FUZZ_CHECK(after.left(audio.size()) == audio, QStringLiteral("the audio bytes changed"));
    FUZZ_CHECK(after.right(128) == tag.Raw(), QStringLiteral("another record than the one written"));

    core::Id3v1Tag back;
    FUZZ_CHECK(core::ReadId3v1Tag(path, &back) == core::Id3v1Read::Found, path);
    FUZZ_CHECK(back.Genre() == genre, QString::number(back.Genre()));
    const struct {
        QString text;
        int width;
    } fields[] = {{back.Title(), 30}, {back.Artist(), 30}, {back.Album(), 30}, {back.Year(), 4}, {back.Comment(), 30}};
    // Widths are bytes in GBK, 30 for four fields and 4 for the year; a 40-character title must be
    // cut to fit.
    for (const auto& f : fields) FUZZ_CHECK(platform::GbkLength(f.text) <= f.width, f.text);
    return 0;
}
