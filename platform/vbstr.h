// String helpers with the 1-based, forgiving semantics of the classic BASIC
// string functions. The program's routines are written in terms of text
// positions counted from 1, and these helpers keep that arithmetic honest.
#pragma once

#include <QString>
#include <QStringList>

namespace vb {

// Mid(s, start[, length]): start counts from 1; out-of-range parts give "".
inline QString Mid(const QString& s, qsizetype start, qsizetype length = -1)
{
    if (start < 1) start = 1;
    if (start > s.size()) return {};
    if (length < 0) return s.mid(start - 1);
    return s.mid(start - 1, length);
}
inline QString Left(const QString& s, qsizetype n) { return n <= 0 ? QString() : s.left(n); }
inline QString Right(const QString& s, qsizetype n) { return n <= 0 ? QString() : s.right(n); }

// InStr([start,] s, part): 1-based position of part, 0 when absent.
inline qsizetype InStr(qsizetype start, const QString& s, const QString& part,
                       Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (start < 1) start = 1;
    if (start > s.size() + 1) return 0;
    if (part.isEmpty()) return start;
    const qsizetype p = s.indexOf(part, start - 1, cs);
    return p < 0 ? 0 : p + 1;
}
inline qsizetype InStr(const QString& s, const QString& part, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    return InStr(1, s, part, cs);
}
// InStrRev(s, part): 1-based position of the last occurrence, 0 when absent.
inline qsizetype InStrRev(const QString& s, const QString& part, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    if (part.isEmpty()) return s.size();
    const qsizetype p = s.lastIndexOf(part, -1, cs);
    return p < 0 ? 0 : p + 1;
}
inline QString LCase(const QString& s) { return s.toLower(); }
inline QString UCase(const QString& s) { return s.toUpper(); }

// Trim removes blanks (spaces) only, as the classic Trim does; tabs stay.
inline QString LTrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    return s.mid(i);
}
inline QString RTrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.left(n);
}
inline QString Trim(const QString& s) { return LTrim(RTrim(s)); }

inline bool StartsWithCI(const QString& s, const QString& prefix)
{
    return s.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace vb
