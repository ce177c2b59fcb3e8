// The browser-link harvester: lists the pages open in a Chromium-family
// browser (through its DevTools endpoint, see tools/devtools.h), harvests
// the media links of one page or of all of them into List1, and puts the
// links the user picks at the top of the play list.
//
// A page is harvested the way the program reads any page: first its text
// (the Flash files its EMBED tags name, the protocol scans and the <param>
// scans of core/harvest.h), then its A, IMG, OPTION and OBJECT elements in
// document order. Harvesting happens only on request: when the window
// opens it lists the pages, a click on a page line harvests that page, and
// Command1 lists the pages again and harvests all of them.
#pragma once

#include "platform/forms.h"
#include "tools/devtools.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class VbCommandButton;
class VbLabel;
class VbListBox;
} // namespace platform

class CGetAllLink : public platform::VbForm {
    Q_OBJECT
public:
    CGetAllLink();
    ~CGetAllLink() override;

    platform::VbListBox* List4 = nullptr;          // one line per page: "address || title"
    platform::VbListBox* List1 = nullptr;          // harvested links
    platform::VbCommandButton* Command1 = nullptr; // list again and harvest all pages
    platform::VbCommandButton* Command2 = nullptr; // selected links to the play list
    platform::VbCommandButton* Command3 = nullptr; // select all links
    platform::VbLabel* Label7 = nullptr;           // progress and result
    platform::VbLabel* Label6 = nullptr;           // number of links
    platform::VbLabel* Label5 = nullptr;           // heading over List4
    tools::DevToolsClient* Browser = nullptr;      // the browser's pages

    // Adds link to the end of List1 when it is a media link: once for an
    // mms://, mmst:// or rtsp:// address, once more for a media extension
    // (so a link can stand twice). Links holding a line break are left out.
    void 将多媒体链接加入list1(const QString& link);
    // Harvests the pages open at exactly the address url into List1.
    void 获取所有链接(const QString& url);
    // The absolute addresses of the Flash files (".swf") that html's EMBED
    // tags name, every one of them, resolved against url.
    static QStringList GetFlashFromWeb(const QString& html, const QString& url);
    // Closes the page whose title is title. False when the browser refused;
    // a page that is not there gives "并未发现:" and the title in Label7.
    bool 关闭IE窗口(const QString& title);

    // Adds the media links of one page's content, read from the address url.
    void HarvestPage(const tools::PageContent& page, const QString& url);
    // The List4 line of a page: its address, " || ", its title (the address
    // when it has none). Never holds a line break.
    static QString PageLine(const QString& url, const tools::PageContent& page);
    // What Label7 says when no browser could be read: how to start one so
    // that its pages can be.
    static QString NoBrowserText();

    void List4_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void buildControls();
    // Lists the pages; when no browser answered, Label7 says how to start one.
    void ListIEWindows();
    void HarvestSelectedWindow();
    // Disables List4 and Command1 for the length of one piece of work.
    bool beginWork();
    void endWork();
    QStringList takeMediaLinks(const QString& link) const;

    // The pages of the last listing and what was read from them.
    QList<tools::BrowserPage> pages_;
    QList<tools::PageContent> contents_;
    bool busy_ = false;
};

// The harvester window, created and loaded on first use.
CGetAllLink& GetAllLink();
