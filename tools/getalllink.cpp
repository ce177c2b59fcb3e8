/*
 * Runs the harvester window. On load it lists the browser's open pages into List4 and keeps each
 * listed page and its read content in pages_ and contents_ at the same index. A click on a List4
 * line reads that page again and harvests it into List1. Command1 lists again and harvests every
 * page from the kept contents without reading them a second time. Every candidate address passes
 * through takeMediaLinks. beginWork and endWork keep one listing or harvest from starting while
 * another runs, and the browser calls get an alive check so that an unloaded window stops them.
 */
#include "tools/getalllink.h"
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/maincommands.h"
#include "core/mainwindowplace.h"
#include "core/playlist.h"
#include "core/playroad.h"
#include "core/settingkeys.h"
#include "core/windowshape.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbstr.h"
#include "tools/devtools.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

using namespace platform;

CGetAllLink& GetAllLink() { return LoadForm<CGetAllLink>(); }

namespace {

// HarvestSelectedWindow and Command1_Click take the address as the text before the first
// occurrence of this separator. 关闭IE窗口 instead cuts the title after the address's own length.
const QString kSeparator = QStringLiteral(" || ");

// Keeps addresses and links holding CR or LF out of the page list, the link list and the play
// list.
bool holdsLineBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); }

// A Flash address as the EMBED tag gives it: no quote, blank or tag mark
// may be part of it (else the search ran past the tag's end).
bool isWholeAddress(const QString& s)
{
    if (s.isEmpty()) return false;
    // Example: `<embed src=x.gif><a href="y.swf">` yields the source `x.gif><a href="y.swf`. It
    // holds a '>' and quotes, so it is rejected.
    for (const QChar c : s)
        if (c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c.isSpace()) return false;
    return true;
}

QString resolved(const QString& link, const QString& pageUrl)
{
    QString base = pageUrl;  // ResolveUrl cuts its base back in place
    return core::ResolveUrl(link, base);
}

} // namespace

CGetAllLink::CGetAllLink()
{
    setObjectName(QStringLiteral("GetAllLink"));
    setCaption(QStringLiteral("提取网页中的多媒体链接－奎维拉"));
    Browser = new tools::DevToolsClient(this);
    buildControls();
}

CGetAllLink::~CGetAllLink() = default;

void CGetAllLink::buildControls()
{
    // Makes a named, captioned label on the form; the layouts below place it.
    auto label = [this](const char* name, const QString& caption) {
        auto* l = new VbLabel(QString::fromLatin1(name), this);
        l->setCaption(caption);
        return l;
    };
    Label5 = label("Label5", QStringLiteral("当前所有网页："));
    List4 = new VbListBox(QStringLiteral("List4"), this);
    List4->setAccessibleName(QStringLiteral("当前所有网页"));
    List1 = new VbListBox(QStringLiteral("List1"), this);
    // Extended selection lets several links be picked; Command2_Click adds every selected one, and
    // Command3_Click selects them all.
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setAccessibleName(QStringLiteral("多媒体链接"));
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("显示所有浏览器的多媒体链接"), this);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("选中链接加到播放列表"), this);
    Command3 = new VbCommandButton(QStringLiteral("Command3"), QStringLiteral("全选"), this);
    Label7 = label("Label7", QStringLiteral("提示："));
    Label7->setWordWrap(true);
    Label6 = label("Label6", QStringLiteral("链接总数:0"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addWidget(Command3);
    buttons->addStretch(1);
    auto* status = new QHBoxLayout;
    status->addWidget(Label7, 1);
    status->addWidget(Label6);
    // List1 gets three times List4's stretch, so extra height goes mostly to the links.
    auto* v = new QVBoxLayout(this);
    v->addWidget(Label5);
    v->addWidget(List4, 1);
    v->addWidget(List1, 3);
    v->addLayout(buttons);
    v->addLayout(status);
    resize(600, 440);

    // Only List4 clicks start a harvest; clicks in List1 just change the selection that Command2
    // uses.
    connect(List4, &VbListBox::Click, this, &CGetAllLink::List4_Click);
    connect(Command1, &VbCommandButton::Click, this, &CGetAllLink::Command1_Click);
    connect(Command2, &VbCommandButton::Click, this, &CGetAllLink::Command2_Click);
    connect(Command3, &VbCommandButton::Click, this, &CGetAllLink::Command3_Click);
}

void CGetAllLink::Form_Load()
{
    setWindowIcon(core::Place().icon());
    setTopmost(true);
    // The wide extent gives both lists room to scroll sideways for long addresses.
    List4->setHorizontalExtent(5000);
    List1->setHorizontalExtent(5000);
    // The pages are read once the window shows: a page still loading may
    // take a few seconds, and the window is not kept from coming up meanwhile.
    beginWork();
    // The zero-delay timer runs the listing after loading returns. The busy state set just before
    // keeps List4 and Command1 disabled until it ends, and a window unloaded before the timer
    // fires skips the listing.
    QTimer::singleShot(0, this, [this] {
        if (isUnloaded()) return;
        ListIEWindows();
        endWork();
    });
}

void CGetAllLink::Form_Unload(int& cancel)
{
    (void)cancel;
    // cancel is left alone, so unloading always goes ahead, and the main window slides back in.
    core::Place().slideIn();
}

void CGetAllLink::mousePressEvent(QMouseEvent* e)
{
    // A left press on the form itself drags the window.
    if (e->button() == Qt::LeftButton) core::DragForm(this);
    VbForm::mousePressEvent(e);
}

bool CGetAllLink::beginWork()
{
    // Returns false while work runs, so a click during a read is ignored.
    if (busy_) return false;
    busy_ = true;
    List4->setEnabled(false);
    Command1->setEnabled(false);
    return true;
}

void CGetAllLink::endWork()
{
    busy_ = false;
    // busy_ is cleared even for an unloaded form, but its controls are not touched then.
    if (isUnloaded()) return;
    List4->setEnabled(true);
    Command1->setEnabled(true);
}

// ---------------------------------------------------------------- pages

QString CGetAllLink::NoBrowserText()
{
    // The hint names the first debug port in the list, or the setting's default when the list is
    // empty.
    const QList<quint16> ports = tools::BrowserDebugPorts();
    return QStringLiteral("没有找到可以读取的浏览器：请用参数 --remote-debugging-port=%1 启动 Chromium 或 Chrome，"
                          "再点击“显示所有浏览器的多媒体链接”。")
        .arg(ports.isEmpty() ? core::kBrowserDebugPort.Default() : QString::number(ports.first()));
}

QString CGetAllLink::PageLine(const QString& url, const tools::PageContent& page)
{
    // A title's line breaks and runs of blanks read as one blank, as a browser shows them.
    const QString title = page.title.simplified();
    return url + kSeparator + (title.isEmpty() ? url : title);
}

void CGetAllLink::ListIEWindows()
{
    Hold hold(*this);
    auto alive = [this] { return !isUnloaded(); };
    // The lists are emptied first, so a listing that stops early leaves no stale lines or pages
    // behind.
    List4->Clear();
    pages_.clear();
    contents_.clear();
    // Both browser calls take the alive check, and the code tests it after each, so an unloaded
    // window ends the listing there.
    QList<tools::BrowserPage> pages = Browser->ListPages(alive);
    if (!alive()) return;
    if (!Browser->FoundBrowser()) Label7->setCaption(NoBrowserText());
    // The loop reads contents[i] for each pages[i], so ReadPages must answer one entry per page,
    // in the same order.
    QList<tools::PageContent> contents = Browser->ReadPages(pages, alive);
    if (!alive()) return;
    QStringList lines;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // A page that did not answer is passed over.
        if (!contents[i].read || pages[i].url.isEmpty() || holdsLineBreak(pages[i].url)) continue;
        lines << PageLine(pages[i].url, contents[i]);
        // pages_ and contents_ grow together with the lines, so index i of each refers to the same
        // page; Command1_Click relies on that pairing.
        pages_ << pages[i];
        contents_ << contents[i];
    }
    List4->AddItems(lines);
}

void CGetAllLink::HarvestSelectedWindow()
{
    List1->Clear();
    const QString line = List4->List(List4->ListIndex());
    // An empty line harvests nothing, which leaves List1 empty.
    if (line.isEmpty()) return;
    const qsizetype cut = line.indexOf(kSeparator);
    // A line without the separator is taken whole as the address.
    const QString address = cut < 0 ? line : line.left(cut);
    if (!vb::Trim(address).isEmpty()) 获取所有链接(address);
}

void CGetAllLink::获取所有链接(const QString& url)
{
    Hold hold(*this);
    auto alive = [this] { return !isUnloaded(); };
    // Every open page at exactly this address, compared case-sensitively, is read again and
    // harvested, so one link can come in once per such page.
    QList<tools::BrowserPage> matching;
    for (const tools::BrowserPage& p : Browser->ListPages(alive))
        if (p.url == url) matching << p;
    if (!alive() || matching.isEmpty()) return;
    const QList<tools::PageContent> contents = Browser->ReadPages(matching, alive);
    if (!alive()) return;
    for (const tools::PageContent& c : contents)
        if (c.read) HarvestPage(c, url);
}

// ---------------------------------------------------------------- links

QStringList CGetAllLink::takeMediaLinks(const QString& link) const
{
    QStringList out;
    // Empty links, links longer than core::MaxLinkLength and links with line breaks give nothing.
    if (link.isEmpty() || link.size() > core::MaxLinkLength || holdsLineBreak(link)) return out;
    const QString lower = vb::LCase(vb::Left(link, 7));
    if (lower.startsWith(QLatin1String("mms://")) || lower == QLatin1String("mmst://")
        || lower == QLatin1String("rtsp://"))
        out << link;
    const QString ext = core::UrlExtension(link);
    // The extension is looked up with a leading dot and case-insensitively, so "MP3" matches a
    // listed ".mp3".
    if (!ext.isEmpty() && core::MediaLinkExtensions.contains(u'.' + ext, Qt::CaseInsensitive)) out << link;
    return out;
}

void CGetAllLink::将多媒体链接加入list1(const QString& link) { List1->AddItems(takeMediaLinks(link)); }

QStringList CGetAllLink::GetFlashFromWeb(const QString& html, const QString& url)
{
    static const QString embed = QStringLiteral("<embed");
    static const QString src = QStringLiteral("src=");
    static const QString swf = QStringLiteral(".swf");
    // Only the lower-cased copy is searched, so EMBED, Src= and .SWF all match. The code then uses
    // its positions on html, which relies on AsciiLower keeping every character in place.
    const QString lower = core::AsciiLower(html);
    QStringList found;
    qsizetype p = 0;
    for (;;) {
        // An EMBED right at the search start is not taken (the page text
        // never starts with one).
        const qsizetype a = lower.indexOf(embed, p);
        if (a <= p) break;
        const qsizetype b = lower.indexOf(src, a);
        // indexOf gives -1 when nothing is found, which these tests catch. The scan stops at the
        // first tag with no later src= or no later .swf.
        if (b <= a) break;
        const qsizetype q = lower.indexOf(swf, b);
        if (q <= b) break;
        // The next search starts at this .swf. Example: `<embed src="a.swf">` at 10 has src= at 17
        // and the quote at 21. start becomes 22, .swf lies at 23, and the source is the five
        // characters "a.swf".
        p = q;
        qsizetype start = b + src.size();
        if (html[start] == u'"' || html[start] == u'\'') ++start;
        const QString source = html.mid(start, q + swf.size() - start);
        // Relative sources are made absolute against the page address.
        if (isWholeAddress(source)) found << resolved(source, url);
    }
    return found;
}

void CGetAllLink::HarvestPage(const tools::PageContent& page, const QString& url)
{
    // The page's text first, as its HTML element comes first in the page.
    QStringList flash;
    // Each Flash address still passes takeMediaLinks, so it is added only when that filter accepts
    // it.
    for (const QString& f : GetFlashFromWeb(page.html, url)) flash << takeMediaLinks(f);
    List1->AddItems(flash);
    // The text scan adds straight into List1, so its links follow the Flash links and come before
    // the element links.
    core::ScanTextForMediaLinks(page.html, *List1);

    QStringList links;
    for (const tools::PageElement& e : page.elements) {
        switch (e.kind) {
        case tools::PageElement::Anchor:
            if (!e.value.isEmpty()) links << takeMediaLinks(resolved(e.value, url));
            break;
        case tools::PageElement::Image:
            // An image source counts only when it holds a slash, so a bare name such as "a.gif" is
            // skipped.
            if (e.value.contains(u'/')) links << takeMediaLinks(resolved(e.value, url));
            break;
        // OPTION and OBJECT values are taken as they stand, without resolving them against the
        // page.
        case tools::PageElement::Option:
            if (!vb::Trim(e.value).isEmpty()) links << takeMediaLinks(e.value);
            break;
        case tools::PageElement::Object: links << takeMediaLinks(e.value); break;
        }
    }
    List1->AddItems(links);
}

// ---------------------------------------------------------------- commands

void CGetAllLink::List4_Click()
{
    // beginWork refuses while a listing or harvest runs, so a click then does nothing.
    if (!beginWork()) return;
    Hold hold(*this);
    HarvestSelectedWindow();
    // The count is shown only while the window is still loaded.
    if (!isUnloaded()) Label6->setCaption(QStringLiteral("链接总数:") + QString::number(List1->ListCount()));
    endWork();
}

void CGetAllLink::Command1_Click()
{
    // The check comes before anything changes, so a click during work leaves Label7 untouched.
    if (busy_) return;
    Hold hold(*this);
    Label7->setCaption(QStringLiteral("正在搜索所有网页的多媒体链接..."));
    beginWork();
    ListIEWindows();
    // An unloaded window ends here without harvesting, and endWork then only clears busy_.
    if (isUnloaded()) {
        endWork();
        return;
    }
    List1->Clear();
    // The pages were read just now: their contents serve the harvest.
    for (const QString& line : List4->Items()) {
        // Each line is matched back to pages_ by address, and every matching kept page is
        // harvested from contents_ without a new read.
        const qsizetype cut = line.indexOf(kSeparator);
        if (line.isEmpty() || cut < 0) continue;
        const QString address = line.left(cut);
        if (vb::Trim(address).isEmpty()) continue;
        for (qsizetype i = 0; i < pages_.size(); ++i)
            if (pages_[i].url == address) HarvestPage(contents_[i], address);
    }
    Label6->setCaption(QStringLiteral("链接总数:") + QString::number(List1->ListCount()));
    endWork();
    // The result text comes after endWork; with no browser found, the start hint takes its place.
    Label7->setCaption(Browser->FoundBrowser() ? QStringLiteral("所有网页的多媒体链接全部获取完毕!") : NoBrowserText());
}

void CGetAllLink::Command2_Click()
{
    if (List1->ListCount() == 0) return;
    if (!Command2->isEnabled()) {
        Command2->setEnabled(true);
        return;
    }
    Hold hold(*this);
    Command2->setEnabled(false);
    if (VbListBox* playList = core::PlayListView().entries()) {
        QSet<QString> present;
        for (const QString& e : playList->Items()) present.insert(e.toCaseFolded());
        for (int i = 0; i < List1->ListCount(); ++i) {
            if (!List1->Selected(i)) continue;
            const QString link = vb::Trim(List1->List(i));
            if (link.isEmpty() || holdsLineBreak(link)) continue;
            const QString folded = link.toCaseFolded();
            if (present.contains(folded)) continue;
            present.insert(folded);
            // Index 0 puts each link at the top, so the added links end up in reverse order and
            // the last selected stands first.
            playList->AddItem(link, 0);
        }
    }
    // The play list is rebuilt and the panel shown even when no link was added.
    core::RebuildPlayListArray();
    Label7->setCaption(QStringLiteral("所有多媒体链接已经加入到点歌单！"));
    core::RunMainCommand(core::MainCommand::ShowPanel);
    // The button is enabled again only when the window is still loaded.
    if (!isUnloaded()) Command2->setEnabled(true);
}

void CGetAllLink::Command3_Click()
{
    if (List1->ListCount() == 0) return;
    // Selects every line of List1, ready for Command2.
    for (int i = 0; i < List1->ListCount(); ++i) List1->setSelected(i, true);
}

bool CGetAllLink::关闭IE窗口(const QString& title)
{
    Hold hold(*this);
    auto alive = [this] { return !isUnloaded(); };
    // Pages are listed and read afresh. The title is compared with what List4 would show after the
    // separator: the simplified title, or the address when there is none.
    const QList<tools::BrowserPage> pages = Browser->ListPages(alive);
    const QList<tools::PageContent> contents = Browser->ReadPages(pages, alive);
    if (!alive()) return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (!contents[i].read) continue;
        const QString shown = PageLine(pages[i].url, contents[i]).mid(pages[i].url.size() + kSeparator.size());
        if (shown != title) continue;
        // Only the first page showing that title is tried; a refused close puts its text in Label7
        // and returns false.
        if (Browser->ClosePage(pages[i], alive)) return true;
        if (alive()) Label7->setCaption(QStringLiteral("Error posting message."));
        return false;
    }
    // No match still returns true, with the not-found text and the title in Label7.
    Label7->setCaption(QStringLiteral("并未发现:") + title);
    return true;
}
