#include "platform/listorder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <thread>
#include <vector>

namespace platform {

namespace {
QCollator makeCollator()
{
    // The C locale collates by code point, case and all: take the language-neutral
    // order then, which ignores case as the list box does.
    QLocale loc = QLocale::system();
    if (loc.language() == QLocale::C) loc = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator c{loc};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    c.setNumericMode(false);
    c.setIgnorePunctuation(false);
    return c;
}
} // namespace

bool ListBoxLess(const QString& a, const QString& b)
{
    static const QCollator c = makeCollator();
    const int r = c.compare(a, b);
    if (r != 0) return r < 0;
    return a < b;
}

void SortLikeListBox(QStringList& texts)
{
    if (texts.size() < 2) return;
    // Sort keys once per text: far cheaper than collating at every comparison.
    // A long list is cut into parts that make their keys and sort on threads
    // of their own (each with its own collator), then the parts are merged.
    struct Item {
        QCollatorSortKey key;
        qsizetype index;
    };
    const qsizetype n = texts.size();
    auto less = [&texts](const Item& x, const Item& y) {
        const int r = x.key.compare(y.key);
        if (r != 0) return r < 0;
        const int e = QString::compare(texts[x.index], texts[y.index], Qt::CaseSensitive);
        if (e != 0) return e < 0;
        return x.index < y.index;
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const qsizetype parts = n < 20000 ? 1 : std::min<qsizetype>(cores, 8);
    std::vector<std::vector<Item>> chunks(static_cast<size_t>(parts));
    auto sortPart = [&texts, &chunks, &less, n, parts](qsizetype part) {
        const QCollator c = makeCollator();
        const qsizetype from = n * part / parts, to = n * (part + 1) / parts;
        std::vector<Item>& out = chunks[static_cast<size_t>(part)];
        out.reserve(static_cast<size_t>(to - from));
        for (qsizetype i = from; i < to; ++i) out.push_back({c.sortKey(texts[i]), i});
        std::sort(out.begin(), out.end(), less);
    };
    if (parts == 1) {
        sortPart(0);
    } else {
        std::vector<std::thread> workers;
        for (qsizetype p = 1; p < parts; ++p) workers.emplace_back(sortPart, p);
        sortPart(0);
        for (std::thread& t : workers) t.join();
    }
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(n));
    std::vector<size_t> bounds{0};
    for (auto& chunk : chunks) {
        for (Item& it : chunk) items.push_back(std::move(it));
        bounds.push_back(items.size());
    }
    // Merge neighbouring parts until one is left.
    while (bounds.size() > 2) {
        std::vector<size_t> next{0};
        for (size_t b = 0; b + 2 < bounds.size(); b += 2) {
            std::inplace_merge(items.begin() + static_cast<std::ptrdiff_t>(bounds[b]),
                               items.begin() + static_cast<std::ptrdiff_t>(bounds[b + 1]),
                               items.begin() + static_cast<std::ptrdiff_t>(bounds[b + 2]), less);
            next.push_back(bounds[b + 2]);
        }
        if (bounds.size() % 2 == 0) next.push_back(bounds.back());
        bounds = std::move(next);
    }
    QStringList out;
    out.reserve(n);
    for (const Item& it : items) out << texts[it.index];
    texts = std::move(out);
}

} // namespace platform
