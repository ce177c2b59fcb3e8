// The spoken names of the main window's controls that have no caption of
// their own (everything else is named by its caption, tool tip or caption
// label), in the window's language: the language switch sets them.
#include "mainwindow/real.h"
#include "players/cpvslider.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"

using namespace platform;

void CReal::nameUncaptionedControls(bool english)
{
    const struct {
        QWidget* control;
        const char* chinese;
        const char* english;
    } names[] = {
        {HScroll1, "播放位置", "Position"},      {List1, "点歌单", "Play list"},
        {List3, "点歌单", "Play list"},          {TreeView1, "收藏夹", "Favorites"},
        {Drive1, "驱动器", "Drive"},             {Dir1, "文件夹", "Folder"},
        {File1, "文件", "Files"},                {Combo3, "频道", "Channel list"},
        {Combo2, "节目", "Channel"},             {Text1, "模糊查询", "Search text"},
        {txtFilename, "文件名", "File name"},    {Image3, "保存MP3 Tag信息", "Save MP3 tag"},
        {imgTitleHelp, "作者主页", "Home page"}, {picIcon, "文件图标", "File icon"},
        // Named by their hover texts in Chinese.
        {Picture17, nullptr, "Segment repeat on or off"}, {Picture18, nullptr, "Set the repeat start"},
        {Picture19, nullptr, "Set the repeat end"},       {Picture10, nullptr, "Save the resume point"},
        {Picture11, nullptr, "Play from the resume point"}, {Picture12, nullptr, "Clear the resume point"},
    };
    for (const auto& n : names) {
        if (!n.control) continue;
        const char* name = english ? n.english : n.chinese;
        n.control->setAccessibleName(name ? QString::fromUtf8(name) : QString());
    }
    // The picture buttons keep their design tooltips in both languages; their spoken names follow it.
    namePanelButtons(english);
    nameSoftButtons(english);
}
