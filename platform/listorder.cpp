#include "platform/listorder.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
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
    const QCollator c = makeCollator();
    struct Item {
        QCollatorSortKey key;
        qsizetype index;
    };
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) items.push_back({c.sortKey(texts[i]), i});
    std::stable_sort(items.begin(), items.end(), [&texts](const Item& x, const Item& y) {
        const int r = x.key.compare(y.key);
        if (r != 0) return r < 0;
        return texts[x.index] < texts[y.index];
    });
    QStringList out;
    out.reserve(texts.size());
    for (const Item& it : items) out << texts[it.index];
    texts = std::move(out);
}

} // namespace platform
