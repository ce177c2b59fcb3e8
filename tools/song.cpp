/*
 * Builds the lyrics window and runs its search through the link extractor. Command1_Click, started
 * by the button or by Enter in Text1, copies the words into the extractor's Text1, picks its
 * lyrics option and calls its Command1_Click. When that search succeeds, the extractor calls
 * Navigate, which sets navigated_, so this window can tell whether a page arrived during the
 * search. Otherwise the pane shows the extractor's status text, or a fixed message when that is
 * empty. Form_Resize places the pane below the search row, in twips, on load and on every resize.
 */
#include "tools/song.h"
#include "core/mainwindowplace.h"
#include "platform/vb.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "tools/testfilenumber.h"

#include <QTextBrowser>
#include <QUrl>
#include <algorithm>

using namespace platform;

CSong& Song() { return LoadForm<CSong>(); }

namespace {
// Design top of the browser pane, in twips.
constexpr int BrowserTopTwips = 720;
} // namespace

CSong::CSong()
{
    setObjectName(QStringLiteral("Song"));
    setCaption(QStringLiteral("歌词-奎维拉"));
    Label1 = new VbLabel(QStringLiteral("Label1"), this);
    Label1->setCaption(QStringLiteral("搜索歌词："));
    Text1 = new VbTextBox(QStringLiteral("Text1"), this);
    Label2 = new VbLabel(QStringLiteral("Label2"), this);
    Label2->setCaption(QStringLiteral("(请去掉歌手名字)"));
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("搜索"), this);
    WebBrowser1 = new QTextBrowser(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // The pane shows the saved page only: it follows no link and opens no window.
    WebBrowser1->setOpenLinks(false);
    WebBrowser1->setOpenExternalLinks(false);

    Label1->setGeometry(8, 14, 76, 20);
    Text1->setGeometry(86, 10, 220, 26);
    Label2->setGeometry(312, 14, 130, 20);
    Command1->setGeometry(446, 9, 80, 28);
    resize(640, 480);
    connect(Command1, &VbCommandButton::Click, this, &CSong::Command1_Click);
    connect(Text1, &QLineEdit::returnPressed, this, &CSong::Command1_Click);
    Label1->setBuddy(Text1);
    WebBrowser1->setAccessibleName(QStringLiteral("歌词"));
}

CSong::~CSong() = default;

void CSong::Form_Load()
{
    setWindowIcon(core::Place().icon());
    setTopmost(true);
    Form_Resize();
}

void CSong::resizeEvent(QResizeEvent* e)
{
    VbForm::resizeEvent(e);
    Form_Resize();
}

void CSong::Form_Resize()
{
    if (!WebBrowser1) return;
    // Too small a window leaves the pane empty rather than negative.
    const int left = 50;
    // For example, a Width of 5000 twips gives a pane 4800 wide, and any Height under 1140 twips
    // (720 + 420) gives a height of 0.
    const int width = std::max(0, Width() - 200);
    const int height = std::max(0, Height() - BrowserTopTwips - 420);
    WebBrowser1->setGeometry(vb::TwipsToPixels(left), vb::TwipsToPixels(BrowserTopTwips), vb::TwipsToPixels(width),
                             vb::TwipsToPixels(height));
}

void CSong::Navigate(const QString& path)
{
    navigated_ = true;
    const QUrl url = QUrl::fromLocalFile(path);
    // A page that is already shown is reloaded, so the newly saved lyrics file is read again.
    if (WebBrowser1->source() == url) WebBrowser1->reload();
    else WebBrowser1->setSource(url);
}

void CSong::Command1_Click()
{
    // The button stays disabled while a search runs, so a second Enter in Text1 returns here.
    if (!Command1->isEnabled()) return;
    Hold hold(*this);
    Command1->setEnabled(false);
    // Cleared before the search, so only a Navigate call made during this search counts.
    navigated_ = false;
    CTestFileNumber& t = TestFileNumber();
    t.Text1->setText(Text1->text());
    t.Option3->setValue(true);
    t.Command1_Click();
    // The window may have been unloaded while the search ran, and then its controls are left
    // alone.
    if (isUnloaded()) return;
    Command1->setEnabled(true);
    if (navigated_) return;
    // If this gives null or the caption is empty, the fixed message is shown.
    const CTestFileNumber* after = FormIfLoaded<CTestFileNumber>();
    const QString why = after ? after->Label1->Caption() : QString();
    WebBrowser1->setPlainText(why.isEmpty() ? QStringLiteral("没有这方面歌词！") : why);
}
