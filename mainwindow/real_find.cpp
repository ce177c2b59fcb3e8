// Finding entries of the play list by a part of their text: the key box
// Text1 and the buttons find first, find next and find all. The search runs
// over the list on screen (List1's paths or List3's names) and shows what it
// finds by selecting entries.
#include "mainwindow/real.h"

#include <QStringMatcher>

using namespace platform;

namespace {
const QString kFindEnd = QStringLiteral("模糊查询结束！");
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
    const QString k = Text1->Text();
    VbListBox* l = ListOnScreen();
    if (k.isEmpty() || l->ListCount() == 0) return;
    l->ClearSelection();
    ShowStatus(QStringLiteral("模糊查询：") + k + QStringLiteral(" ..."));
    const QStringMatcher key(k, Qt::CaseInsensitive);
    const QStringList entries = l->Items();
    const int count = static_cast<int>(entries.size());
    int i = 0;
    for (; i < count; ++i) {
        if (key.indexIn(entries[i]) < 0) continue;
        l->setSelected(i, true);
        // The match becomes the current entry, so find next goes on after it.
        l->setListIndex(i);
        if (isUnloaded()) return;
        ShowStatus(QStringLiteral("找到：") + k + QStringLiteral("为第:") + QString::number(i + 1) +
                   QStringLiteral("首"));
        Command10->setEnabled(true);
        break;
    }
    if (i >= count - 1) ShowStatus(kFindEnd);
}

void CReal::Command10_Click()
{
    const QString k = Text1->Text();
    VbListBox* l = ListOnScreen();
    if (k.isEmpty() || l->ListCount() == 0) return;
    ShowStatus(QStringLiteral("模糊查询：") + k + QStringLiteral(" ..."));
    const QStringMatcher key(k, Qt::CaseInsensitive);
    const QStringList entries = l->Items();
    const int last = static_cast<int>(entries.size()) - 1;
    int i = l->ListIndex() + 1;
    for (; i <= last; ++i) {
        if (key.indexIn(entries[i]) < 0) continue;
        l->setSelected(i, true);
        l->setListIndex(i);
        if (isUnloaded()) return;
        ShowStatus(QStringLiteral("找到：") + k);
        break;
    }
    if (last <= i) {
        ShowStatus(kFindEnd);
        Command10->setEnabled(false);
    }
}

void CReal::Command11_Click()
{
    const QString k = Text1->Text();
    VbListBox* l = ListOnScreen();
    if (k.isEmpty() || l->ListCount() == 0) return;
    l->ClearSelection();
    ShowStatus(QStringLiteral("模糊查询：") + k + QStringLiteral(" ..."));
    const QStringMatcher key(k, Qt::CaseInsensitive);
    const QStringList entries = l->Items();
    int n = 0;
    for (int i = 0; i < entries.size(); ++i) {
        if (key.indexIn(entries[i]) < 0) continue;
        l->setSelected(i, true);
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
