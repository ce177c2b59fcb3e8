// Finding entries of the play list by a part of their text: the key box
// Text1 and the buttons find first, find next and find all. The search runs
// over the list on screen (List1's paths or List3's names) and shows what it
// finds by selecting entries.
#include "mainwindow/real.h"

#include <QStringMatcher>

using namespace platform;

namespace {

const QString kFindEnd = QStringLiteral("模糊查询结束！");

// One search of the list on screen for the key box's words.
struct Search {
    QString words;
    VbListBox* list = nullptr;
    QStringList entries;
    QStringMatcher key;

    // Begins one: none (list empty) when there are no words or no entries;
    // else the status line says what it looks for, after the list's
    // selection is cleared if asked.
    static Search begin(CReal& r, bool clearSelection)
    {
        Search s;
        s.words = r.Text1->Text();
        s.list = r.ListOnScreen();
        if (s.words.isEmpty() || s.list->ListCount() == 0) return s;
        if (clearSelection) s.list->ClearSelection();
        r.ShowStatus(QStringLiteral("模糊查询：") + s.words + QStringLiteral(" ..."));
        s.key = QStringMatcher(s.words, Qt::CaseInsensitive);
        s.entries = s.list->Items();
        return s;
    }
    bool none() const { return entries.isEmpty(); }
    bool matches(int i) const { return key.indexIn(entries[i]) >= 0; }
    // Selects the first match at or after from and makes it the current
    // entry, so that find next goes on after it. Where the search stopped:
    // the match, or the number of entries when there was none.
    int selectNext(int from) const
    {
        const int count = static_cast<int>(entries.size());
        int i = from;
        while (i < count && !matches(i)) ++i;
        if (i < count) {
            list->setSelected(i, true);
            list->setListIndex(i);
        }
        return i;
    }
};

} // namespace

void CReal::buildFindControls()
{
    Text1 = new VbTextBox(QStringLiteral("Text1"), this);
    Text1->setText(QStringLiteral("请输入关键词模糊查询"));
    Command9 = new VbCommandButton(QStringLiteral("Command9"), QStringLiteral("查找"), this);
    Command10 = new VbCommandButton(QStringLiteral("Command10"), QStringLiteral("下一个"), this);
    Command11 = new VbCommandButton(QStringLiteral("Command11"), QStringLiteral("查找全部"), this);

    connect(Command9, &VbCommandButton::Click, this, &CReal::Command9_Click);
    connect(Command10, &VbCommandButton::Click, this, &CReal::Command10_Click);
    connect(Command11, &VbCommandButton::Click, this, &CReal::Command11_Click);
    connect(Text1, &VbTextBox::Click, this, &CReal::Text1_Click);
    connect(Text1, &VbTextBox::KeyDown, this, &CReal::Text1_KeyDown);
}

VbListBox* CReal::ListOnScreen() const { return List1->isHidden() ? List3 : List1; }

void CReal::Command9_Click()
{
    const Search search = Search::begin(*this, true);
    if (search.none()) return;
    const int count = static_cast<int>(search.entries.size());
    const int i = search.selectNext(0);
    if (isUnloaded()) return;
    if (i < count) {
        ShowStatus(QStringLiteral("找到：") + search.words + QStringLiteral("为第:") + QString::number(i + 1) +
                   QStringLiteral("首"));
        Command10->setEnabled(true);
    }
    if (i >= count - 1) ShowStatus(kFindEnd);
}

void CReal::Command10_Click()
{
    const Search search = Search::begin(*this, false);
    if (search.none()) return;
    const int last = static_cast<int>(search.entries.size()) - 1;
    const int i = search.selectNext(search.list->ListIndex() + 1);
    if (isUnloaded()) return;
    if (i <= last) ShowStatus(QStringLiteral("找到：") + search.words);
    if (last <= i) {
        ShowStatus(kFindEnd);
        Command10->setEnabled(false);
    }
}

void CReal::Command11_Click()
{
    const Search search = Search::begin(*this, true);
    if (search.none()) return;
    int n = 0;
    for (int i = 0; i < search.entries.size(); ++i) {
        if (!search.matches(i)) continue;
        search.list->setSelected(i, true);
        ++n;
    }
    ShowStatus(kFindEnd + QStringLiteral("有:") + QString::number(n) + QStringLiteral("个匹配."));
}

void CReal::Text1_Click()
{
    if (Text1->Text().isEmpty()) return;
    Text1->setSelStart(0);
    Text1->setSelLength(static_cast<int>(Text1->Text().size()));
}

void CReal::Text1_KeyDown(int keyCode, int shift)
{
    (void)shift;
    if (keyCode == 13) Command9_Click();
}
