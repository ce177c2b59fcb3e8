/*
 * Harvests media links from page text into a list box, and holds text helpers for those links.
 * Each scan lowers the text once with AsciiLower and searches the lowered copy, reading each link
 * from the original at the same positions. The rules are: protocol prefixes whose link has a known
 * media extension, values of <param> tags, and .jpg/.jpeg sources of <img> tags. Every link found
 * goes through a LinkCollector. It refuses a link that an entry already begins with, and adds the
 * rest in one call when it is destroyed.
 */
#include "core/harvest.h"
#include "core/fileroutines.h"
#include "platform/settings.h"
#include "platform/textcodec.h"
#include "platform/vbcontrols.h"
#include "platform/vbstr.h"

#include <QStringEncoder>
#include <algorithm>
#include <vector>

using namespace vb;

namespace core {

namespace {

// Line ends never become part of a listed link.
inline bool isLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

// Index of the first character in [from, to) that ends a link taken from a
// tag value (quote, apostrophe, ">", blank, or a line end); -1 when none.
qsizetype firstValueTerminator(const QString& s, qsizetype from, qsizetype to)
{
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'' || c == u'>' || c == u' ' || isLineEnd(c)) return i;
    }
    return -1;
}

// Collects links for one list box with the add-link rule, answering the
// "does an entry begin with it" question from a sorted index of the
// case-folded entries, and appends the new ones in one go.
class LinkCollector {
public:
    explicit LinkCollector(platform::VbListBox& list) : list_(list)
    {
        // The index starts from the entries already listed and is sorted once, so add can
        // binary-search it.
        const QStringList items = list.Items();
        folded_.reserve(static_cast<size_t>(items.size()));
        for (const QString& e : items) folded_.push_back(e.toCaseFolded());
        std::sort(folded_.begin(), folded_.end());
    }
    // Each public scan routine keeps its collector on the stack, so new links reach the list when
    // that routine returns.
    ~LinkCollector() { flush(); }
    LinkCollector(const LinkCollector&) = delete;
    LinkCollector& operator=(const LinkCollector&) = delete;

    void add(const QString& link)
    {
        if (link.isEmpty() || link.size() > MaxLinkLength) return;
        for (const QChar c : link)
            if (isLineEnd(c)) return;
        QString f = link.toCaseFolded();
        const auto it = std::lower_bound(folded_.begin(), folded_.end(), f);
        // Entries that begin with f sort directly at or after f.
        if (it != folded_.end() && it->startsWith(f)) return;
        // Inserting keeps the index sorted, so a repeat later in the same scan is refused too.
        folded_.insert(it, std::move(f));
        pending_ << link;
    }

    void flush()
    {
        if (pending_.isEmpty()) return;
        list_.AddItems(pending_);
        pending_.clear();
    }

private:
    platform::VbListBox& list_;
    std::vector<QString> folded_;
    QStringList pending_;
};

void scanProtocol(const QString& prefix, const QString& text, const QString& lowerText, LinkCollector& out)
{
    const QString lp = AsciiLower(prefix);
    // An empty prefix would match everywhere, so it yields nothing.
    if (lp.isEmpty()) return;
    const qsizetype n = text.size();
    qsizetype rest = 0;  // the remaining text starts here
    while (rest < n) {
        const qsizetype p = lowerText.indexOf(lp, rest);
        if (p < 0) return;
        // A link must end before the next occurrence of the prefix, or before the end of the text.
        // If no terminator falls in that span, the occurrence is skipped.
        const qsizetype q = lowerText.indexOf(lp, p + lp.size());
        const qsizetype end = q < 0 ? n : q;
        rest = end;
        // The link ends at the first quote, apostrophe, ">", blank, "<" or line end.
        qsizetype t = -1;
        for (qsizetype i = p; i < end; ++i) {
            const QChar c = text[i];
            if (c == u'"' || c == u'\'' || c == u'>' || c == u' ' || c == u'<' || isLineEnd(c)) {
                t = i;
                break;
            }
        }
        if (t < 0) continue;  // nothing behind it: not taken
        const QString link = Trim(text.mid(p, t - p));
        const QString ext = UrlExtension(link);
        if (ext.isEmpty() || !MediaLinkExtensions.contains(ext, Qt::CaseInsensitive)) continue;
        out.add(link);
    }
}

// Each tag of text that opens with open (lower case) and ends at the next
// ">", as take(tag, its lower-case twin); the next search starts at that ">".
template <class Take>
void forEachTag(const QString& open, const QString& text, const QString& lowerText, Take take)
{
    qsizetype rest = 0;
    while (true) {
        const qsizetype p = lowerText.indexOf(open, rest);
        if (p < 0) return;
        const qsizetype e = lowerText.indexOf(u'>', p);
        if (e < 0) return;
        // The search resumes at the ">", so an opening text inside this tag's span is not taken.
        rest = e;
        // The tag runs up to and including the ">". Both views cover the same positions because
        // AsciiLower keeps the length.
        take(QStringView(text).mid(p, e - p + 1), QStringView(lowerText).mid(p, e - p + 1));
    }
}

enum class ParamKind { Src, Url };

void scanParams(ParamKind kind, const QString& text, const QString& lowerText, LinkCollector& out)
{
    static const QString open = QStringLiteral("<param");
    static const QString value = QStringLiteral("value=");
    static const QStringList srcWords = {QStringLiteral("name=\"src\""), QStringLiteral("filename"),
                                         QStringLiteral("name=\"url\"")};
    static const QStringList urlWords = {QStringLiteral("name=\"url\""), QStringLiteral("src")};
    // A tag qualifies by any one word of its kind. A name="url" tag matches both kinds, and the
    // collector refuses the second copy.
    const QStringList& words = kind == ParamKind::Src ? srcWords : urlWords;

    forEachTag(open, text, lowerText, [&](QStringView tag, QStringView ltag) {
        bool accepted = false;
        for (const QString& w : words)
            if (ltag.contains(w)) { accepted = true; break; }
        if (!accepted) return;
        const qsizetype v0 = ltag.indexOf(value);
        if (v0 < 0) return;
        // Example: for <param name="src" value="a.wmv">, v is `"a.wmv">`. Dropping the quote and
        // cutting at the next terminator leaves "a.wmv".
        QString v = Trim(tag.mid(v0 + value.size()).toString());
        if (v.startsWith(u'"') || v.startsWith(u'\'')) v = Trim(v.mid(1));
        const qsizetype t = firstValueTerminator(v, 0, v.size());
        if (t < 0) return;
        v = Trim(v.left(t));
        if (v.isEmpty()) return;
        out.add(v);
    });
}

void scanImg(const QString& text, const QString& lowerText, LinkCollector& out)
{
    static const QString open = QStringLiteral("<img ");
    static const QString src = QStringLiteral("src=");
    forEachTag(open, text, lowerText, [&](QStringView tag, QStringView ltag) {
        const qsizetype s0 = ltag.indexOf(src);
        if (s0 < 0) return;
        QString v = tag.mid(s0 + src.size()).toString();
        // The text is not trimmed first, so "src=" followed by a blank yields nothing: the blank
        // is the first terminator.
        if (v.startsWith(u'"') || v.startsWith(u'\'')) v = v.mid(1);
        if (Trim(v).isEmpty()) return;
        const qsizetype t = firstValueTerminator(v, 0, v.size());
        if (t < 0) return;
        v = Trim(v.left(t));
        if (v.isEmpty()) return;
        // The result must end in .jpg or .jpeg, letter case ignored. ResolveUrl may cut
        // PageBaseUrl back to its last "/".
        v = ResolveUrl(v, PageBaseUrl);
        if (Right(v, 4).compare(QLatin1String(".jpg"), Qt::CaseInsensitive) == 0
            || Right(v, 5).compare(QLatin1String(".jpeg"), Qt::CaseInsensitive) == 0)
            out.add(v);
    });
}

// A scheme followed by ":" at the start (letter, then letters, digits, "+", "-", ".").
bool startsWithScheme(const QString& link)
{
    // Example: "mailto:x" reaches ":" and gives true. "a/b:c" stops at "/" and gives false.
    if (link.isEmpty() || !(link[0].unicode() < 128 && link[0].isLetter())) return false;
    for (qsizetype i = 1; i < link.size(); ++i) {
        const QChar c = link[i];
        if (c == u':') return true;
        const bool ok = c.unicode() < 128 && (c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.');
        if (!ok) return false;
    }
    return false;
}

} // namespace

QString AsciiLower(const QString& s)
{
    QString out = s;
    // Only A to Z change, so the result has the same length and positions as s. The scans depend
    // on this to map indexes between the two texts.
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0, n = out.size(); i < n; ++i)
        if (d[i] >= u'A' && d[i] <= u'Z') d[i] = static_cast<char16_t>(d[i] + 32);
    return out;
}

void ScanTextForMediaLinks(const QString& text, platform::VbListBox& list)
{
    const QString lower = AsciiLower(text);
    LinkCollector out(list);
    // All rules share one collector, so a link found by two rules is added once.
    for (const QString& prefix : HarvestPrefixes) scanProtocol(prefix, text, lower, out);
    scanParams(ParamKind::Src, text, lower, out);
    scanParams(ParamKind::Url, text, lower, out);
}

void ScanProtocolLinks(const QString& prefix, const QString& text, platform::VbListBox& list)
{
    LinkCollector out(list);
    scanProtocol(prefix, text, AsciiLower(text), out);
}

void ScanParamSrcLinks(const QString& text, platform::VbListBox& list)
{
    LinkCollector out(list);
    scanParams(ParamKind::Src, text, AsciiLower(text), out);
}

void ScanParamUrlLinks(const QString& text, platform::VbListBox& list)
{
    LinkCollector out(list);
    scanParams(ParamKind::Url, text, AsciiLower(text), out);
}

void ScanImgLinks(const QString& text, platform::VbListBox& list)
{
    LinkCollector out(list);
    scanImg(text, AsciiLower(text), out);
}

void AddHarvestedLink(platform::VbListBox& list, const QString& link)
{
    LinkCollector out(list);
    out.add(link);
}

QString ResolveUrl(const QString& link, QString& base)
{
    const qsizetype k = InStrRev(link, QStringLiteral("://"));
    if (k > 0) {
        // The last embedded address wins; text in front of it goes.
        auto schemeAt = [&](qsizetype start, const char* proto) {
            const QString p = QString::fromLatin1(proto);
            return start >= 1 && Mid(link, start, p.size()).compare(p, Qt::CaseInsensitive) == 0;
        };
        if (schemeAt(k - 5, "https://")) return Mid(link, k - 5);
        if (schemeAt(k - 4, "rtsp://") || schemeAt(k - 4, "http://") || schemeAt(k - 4, "mmst://"))
            return Mid(link, k - 4);
        if (schemeAt(k - 3, "mms://") || schemeAt(k - 3, "ftp://") || schemeAt(k - 3, "pnm://"))
            return Mid(link, k - 3);
        return link;
    }
    // mailto:, javascript:, data: ... are addresses of their own.
    if (startsWithScheme(link)) return link;

    if (!base.endsWith(u'/')) base = Left(base, InStrRev(base, QStringLiteral("/")));
    if (link.startsWith(QLatin1String("../"))) {
        const qsizetype up = InStrRev(Left(base, base.size() - 1), QStringLiteral("/"));
        return Left(base, up) + link.mid(3);
    }
    if (link.startsWith(QLatin1String("./"))) return base + link.mid(2);
    // A leading "/" is dropped and the rest is joined to base's folder.
    if (link.startsWith(u'/')) return base + link.mid(1);
    return base + link;
}

QString DisplayTitle(const QString& path)
{
    QString r;
    const qsizetype bs = InStrRev(path, QStringLiteral("\\"));
    if (bs > 0) {
        r = Mid(path, bs + 1);
    } else {
        if (LCase(Left(path, 7)) == QLatin1String("mailto:")) return {};
        const qsizetype sl = InStrRev(path, QStringLiteral("/"));
        r = sl > 0 ? Mid(path, sl + 1) : path;
    }
    if (r.isEmpty()) r = platform::ProgramTitle();
    return r;
}

namespace {
// The system code page's code of one character (a double-byte character
// gives its two bytes as one number), '?' for characters it cannot hold.
int ansiCode(const QString& ch)
{
    // ASCII maps to itself. A two-byte GBK character packs as first byte times 256 plus the second
    // byte.
    if (ch.size() == 1 && ch[0].unicode() < 0x80) return ch[0].unicode();
    const QByteArray b = platform::EncodeGbk(ch);
    if (b.size() == 1) return static_cast<unsigned char>(b[0]);
    if (b.size() == 2) return (static_cast<unsigned char>(b[0]) << 8) | static_cast<unsigned char>(b[1]);
    return '?';
}

QString ansiChar(int code)
{
    if (code < 0x80) return QString(QChar(static_cast<char16_t>(code)));
    QByteArray b;
    if (code < 0x100) b.append(static_cast<char>(code));
    else b.append(static_cast<char>((code >> 8) & 0xFF)).append(static_cast<char>(code & 0xFF));
    QStringDecoder dec("GBK", QStringDecoder::Flag::Stateless);
    const QString s = dec.isValid() ? QString(dec.decode(b)) : QString();
    // A decoding failure, or any result other than one character, becomes "?".
    if (dec.hasError() || s.size() != 1 || s[0] == QChar::ReplacementCharacter) return QStringLiteral("?");
    return s;
}
} // namespace

QString ShiftChars(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        i += n;
        // Example: "a" becomes "c". Other characters move two steps in their GBK code.
        if (ch.size() == 1 && ch[0].unicode() < 0x7E) {
            out += QChar(static_cast<char16_t>(ch[0].unicode() + 2));
            continue;
        }
        out += ansiChar(ansiCode(ch) + 2);
    }
    return out;
}

} // namespace core
