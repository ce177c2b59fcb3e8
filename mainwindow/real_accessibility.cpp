// The spoken names of the main window's controls that have no caption of
// their own (everything else is named by its caption, tool tip or caption
// label). The language switch sets them like captions, keyed by the
// control's name.
#include "mainwindow/real.h"
#include "players/cpvslider.h"
#include "platform/vbfilecontrols.h"
#include "platform/vbinputs.h"

using namespace platform;

void CReal::nameUncaptionedControls()
{
    const struct {
        QWidget* control;
        const char* name;
    } names[] = {
        {HScroll1, "播放位置"}, {List1, "点歌单"},   {List3, "点歌单"},   {TreeView1, "收藏夹"},
        {Dir1, "文件夹"},       {File1, "文件"},     {Combo1, "文件类型"}, {Combo2, "频道"},
        {Text1, "查找"},        {Image3, "保存MP3 Tag信息"},
    };
    for (const auto& n : names)
        if (n.control) n.control->setAccessibleName(QString::fromUtf8(n.name));
}
