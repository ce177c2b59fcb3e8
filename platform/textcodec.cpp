#include "platform/textcodec.h"
#include "platform/savetemporary.h"
#include "platform/wholefile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

namespace {
// UTF-8 whose first character may be the mark: it is a character here (the
// caller has dropped the file's own mark already). False when the bytes are
// not UTF-8.
bool decodeUtf8(QByteArrayView bytes, QString* out)
{
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *out = dec.decode(bytes);
    return !dec.hasError();
}

QString decodePiece(QByteArrayView piece)
{
    QString text;
    return decodeUtf8(piece, &text) ? text : DecodeGbk(piece.toByteArray());
}
} // namespace

QString DecodeAnsi(const QByteArray& bytes)
{
    QByteArrayView b(bytes);
    if (b.startsWith("\xEF\xBB\xBF")) b = b.sliced(3);
    QString whole;
    if (decodeUtf8(b, &whole)) return whole;
    // Lines gathered from different places: each line on its own, so one
    // line in GBK does not turn the UTF-8 lines around it into other characters.
    // Neither encoding uses CR or LF inside a character.
    QString out;
    out.reserve(b.size());
    qsizetype start = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (c != '\n' && c != '\r') continue;
        out += decodePiece(b.sliced(start, i - start));
        out += QLatin1Char(c);
        start = i + 1;
    }
    out += decodePiece(b.sliced(start));
    return out;
}

QByteArray EncodeAnsi(const QString& text)
{
    // A text that begins with the mark character keeps it: the reader drops
    // only the mark put in front of it.
    if (text.startsWith(QChar(0xFEFF))) return "\xEF\xBB\xBF" + text.toUtf8();
    return text.toUtf8();
}

QString DecodeGbk(const QByteArray& bytes)
{
    QStringDecoder dec("GB18030");
    if (!dec.isValid()) return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

QByteArray EncodeGbk(const QString& text)
{
    QStringEncoder enc("GBK");
    if (!enc.isValid()) return text.toLatin1();
    QByteArray out = enc.encode(text);
    return out;
}

qsizetype GbkLength(const QString& text) { return EncodeGbk(text).size(); }

namespace {
template <typename LenFn>
QString cutTo(const QString& text, qsizetype maxBytes, LenFn len)
{
    if (maxBytes <= 0) return {};
    if (len(text) <= maxBytes) return text;
    // Walk whole code points (surrogate pairs stay together).
    QString out;
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        const qsizetype l = len(ch);
        if (used + l > maxBytes) break;
        out += ch;
        used += l;
        i += n;
    }
    return out;
}
} // namespace

QString CutToGbkBytes(const QString& text, qsizetype maxBytes)
{
    return cutTo(text, maxBytes, [](const QString& s) { return GbkLength(s); });
}

QString CutToAnsiBytes(const QString& text, qsizetype maxBytes)
{
    QString out = cutTo(text, maxBytes, [](const QString& s) { return s.toUtf8().size(); });
    // A text that begins with the mark character is written with a mark in front.
    while (!out.isEmpty() && EncodeAnsi(out).size() > maxBytes) out.chop(out.back().isLowSurrogate() ? 2 : 1);
    return out;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    if (text.isEmpty()) return lines;
    lines.reserve(text.count(u'\n') + 1);
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) lines << text.mid(start);
    return lines;
}

bool ReadAnsiFile(const QString& path, QString* text)
{
    QByteArray bytes;
    if (ReadWholeFile(path, &bytes) != WholeFile::Read) return false;
    *text = DecodeAnsi(bytes);
    return true;
}

bool ReadAnsiLines(const QString& path, QStringList* lines)
{
    QString t;
    if (!ReadAnsiFile(path, &t)) return false;
    *lines = SplitLines(t);
    return true;
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error)
{
    // What is written must read back: nothing larger than the readers take
    // whole. The old file stays.
    if (bytes.size() > WholeFileLimit) {
        if (error) *error = TooLargeToSaveText();
        return false;
    }
    SaveTemporary save(path);
    if (!save.open(error)) return false;
    // A file too large to have been read is kept under a name of its own.
    if (!SetAsideTooLarge(path, error)) return false;
    return save.write(bytes, error) && save.commit(error);
}

bool WriteAnsiLines(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray out;
    qsizetype guess = 0;
    for (const QString& l : lines) guess += l.size() + 2;
    out.reserve(guess + guess / 4);
    for (const QString& l : lines) {
        out += out.isEmpty() ? EncodeAnsi(l) : l.toUtf8();
        out += "\r\n";
    }
    return WriteFileAtomic(path, out, error);
}

} // namespace platform
