// The menu tree of the main window: five popup menus and their items.
#include "mainwindow/real.h"

#include <QKeySequence>

using namespace platform;

namespace {
// One row of the menu table: where the created VbMenu is stored, its object name and caption,
// which earlier menu it hangs under, and the states it starts in.
struct MenuDef {
    // Pointer to the CReal field that receives the new menu. Later rows name this same field as
    // their parent, so a menu can only be a parent once its own row has run.
    VbMenu* CReal::*member;
    // Object name, kept apart from the field and not always equal to it: the field Menu_搜索我的文档和桌面
    // gets the name Menu_搜索『我的文档』和『桌面』.
    const char* name;
    // Text shown on the item. Rows captioned - still get a field of their own, like any other row.
    const char* caption;
    // Null for the five top-level menus Menu2, Menu1, Menu5, Menu4 and Menu3, which the menu bar
    // labels pop up.
    VbMenu* CReal::*parent;
    // Start states, each applied only when true. Four rows start hidden, four start disabled, and
    // only Menu_DoubleSound starts checked.
    bool hidden;
    bool disabled;
    bool checked;
    // Key sequence text, applied only when not empty. Only Menu_ShowPanel has one, F12; the ALT +
    // Z in its caption plays no part in it.
    const char* shortcut;
};
} // namespace

// Builds every menu of the window from one table, in table order, storing each one in its CReal
// field. Code that connects to these fields, such as connectListFileMenus, can only attach to them
// after this has run.
void CReal::buildMenus()
{
    // Every parent row comes before the rows that name it; a child moved above its parent would
    // read the parent's field before it is filled. For example, Menu_Load1 .. Menu_LoadSelfD hang
    // under Menu_LoadMyFaveate, which hangs under Menu2. connectListFileMenus ties those six items
    // to list nodes 2 .. 7, and ties Menu_MyLove .. Menu_SaveToSelfD, under Menu_MyFavorate, to
    // the same nodes for storing the selection.
    static const MenuDef defs[] = {
        {&CReal::Menu2, "Menu2", "加载点歌单(&A)", nullptr, false, false, false, ""},
        {&CReal::Menu_LoadMyFaveate, "Menu_LoadMyFaveate", "加载『我的收藏』", &CReal::Menu2, false, false, false, ""},
        {&CReal::Menu_Load1, "Menu_Load1", "加载『最爱』", &CReal::Menu_LoadMyFaveate, false, false, false, ""},
        {&CReal::Menu_Load2, "Menu_Load2", "加载『较好』", &CReal::Menu_LoadMyFaveate, false, false, false, ""},
        {&CReal::Menu_Load3, "Menu_Load3", "加载『MP3』", &CReal::Menu_LoadMyFaveate, false, false, false, ""},
        {&CReal::Menu_Load4, "Menu_Load4", "加载『MIDI』", &CReal::Menu_LoadMyFaveate, false, false, false, ""},
        {&CReal::Menu2_LoadFileFromPc, "Menu2_LoadFileFromPc", "加载『RM』", &CReal::Menu_LoadMyFaveate, false, false, false, ""},
        {&CReal::Menu_LoadSelfD, "Menu_LoadSelfD", "加载『临时』", &CReal::Menu_LoadMyFaveate, false, false, false, ""},
        {&CReal::Menu1_AddRealFileWebAdd, "Menu1_AddRealFileWebAdd", "加入多媒体文件的网址", &CReal::Menu2, false, false, false, ""},
        {&CReal::Menu_CDrive, "Menu_CDrive", "加载光盘驱动器", &CReal::Menu2, false, false, false, ""},
        {&CReal::Menu_OpenCD, "Menu_OpenCD", "操纵所有光驱", &CReal::Menu_CDrive, false, false, false, ""},
        {&CReal::Menu_VCD, "Menu_VCD", "播放VCD光盘", &CReal::Menu_CDrive, false, false, false, ""},
        {&CReal::Menu_CD, "Menu_CD", "播放CD光盘", &CReal::Menu_CDrive, false, false, false, ""},
        {&CReal::menu播放所有MP3, "menu播放所有MP3", "播放所有MP3", &CReal::Menu_CDrive, false, false, false, ""},
        {&CReal::bar9, "bar9", "-", &CReal::Menu2, false, false, false, ""},
        {&CReal::Menu_搜索我的文档和桌面, "Menu_搜索『我的文档』和『桌面』", "搜索『我的文档』和『桌面』", &CReal::Menu2, false, false, false, ""},
        {&CReal::Menu_搜索IE缓存, "Menu_搜索IE缓存", "搜索『IE缓存』", &CReal::Menu2, false, false, false, ""},
        {&CReal::menu搜索系统缓存, "menu搜索系统缓存", "搜索『系统缓存』", &CReal::Menu2, false, false, false, ""},
        {&CReal::Menu1_AddDir, "Menu1_AddDir", "搜索指定文件夹", &CReal::Menu2, false, false, false, ""},
        {&CReal::Real_Bar1, "Real_Bar1", "-", &CReal::Menu2, true, false, false, ""},
        {&CReal::Menu_SaveMyFavrate, "Menu_SaveMyFavrate", "保存收藏夹", &CReal::Menu2, true, false, false, ""},
        {&CReal::Menu_LoadMyFavrate, "Menu_LoadMyFavrate", "加载收藏夹", &CReal::Menu2, true, false, false, ""},
        {&CReal::Menu1, "Menu1", "编辑点歌单", nullptr, false, false, false, ""},
        {&CReal::Menu_Refrash, "Menu_Refrash", "更新点歌单", &CReal::Menu1, true, false, false, ""},
        {&CReal::Menu_Order, "Menu_Order", "排序", &CReal::Menu1, false, false, false, ""},
        {&CReal::Menu1_Order, "Menu1_Order", "按次序排列", &CReal::Menu_Order, false, false, false, ""},
        {&CReal::Menu1_Random, "Menu1_Random", "随机排序", &CReal::Menu_Order, false, false, false, ""},
        {&CReal::sdfre42354, "sdfre42354", "-", &CReal::Menu1, false, false, false, ""},
        {&CReal::menu移去, "menu移去", "移去...", &CReal::Menu1, false, false, false, ""},
        {&CReal::Menu1_ClearRepeat, "Menu1_ClearRepeat", "重复文件", &CReal::menu移去, false, false, false, ""},
        {&CReal::menu_移去所有不存在的文件, "menu_移去所有不存在的文件", "不存在的文件", &CReal::menu移去, false, false, false, ""},
        {&CReal::Menu2_RemoveSeleFile, "Menu2_RemoveSeleFile", "选中的列表文件", &CReal::menu移去, false, false, false, ""},
        {&CReal::menu移去指定类型的文件, "menu移去指定类型的文件", "指定类型的文件", &CReal::menu移去, false, false, false, ""},
        {&CReal::Menu_ClearList, "Menu_ClearList", "清空点歌单", &CReal::menu移去, false, false, false, ""},
        {&CReal::Real_bar2, "Real_bar2", "-", &CReal::Menu1, false, false, false, ""},
        {&CReal::menu当前文件, "menu当前文件", "当前文件...", &CReal::Menu1, false, false, false, ""},
        {&CReal::Menu1_Find, "Menu1_Find", "定位", &CReal::menu当前文件, false, false, false, ""},
        {&CReal::menu复制当前文件名, "menu复制当前文件名", "复制路径或网址", &CReal::menu当前文件, false, false, false, ""},
        {&CReal::menu下载, "menu下载", "下载", &CReal::menu当前文件, false, false, false, ""},
        {&CReal::menu歌词, "menu歌词", "歌词", &CReal::menu当前文件, false, false, false, ""},
        {&CReal::Menu1_RealReName, "Menu1_RealReName", "更改文件名", &CReal::menu当前文件, false, false, false, ""},
        {&CReal::Menu1_RealDele, "Menu1_RealDele", "从磁盘删除", &CReal::menu当前文件, false, false, false, ""},
        {&CReal::bar7, "bar7", "-", &CReal::Menu1, false, false, false, ""},
        {&CReal::Menu_SaveList, "Menu_SaveList", "保存点歌单到当前收藏", &CReal::Menu1, false, false, false, ""},
        {&CReal::Menu_MyFavorate, "Menu_MyFavorate", "将选中项存入『我的收藏』", &CReal::Menu1, false, false, false, ""},
        {&CReal::Menu_MyLove, "Menu_MyLove", "存入『最爱』", &CReal::Menu_MyFavorate, false, false, false, ""},
        {&CReal::Menu_nice, "Menu_nice", "存入『较好』", &CReal::Menu_MyFavorate, false, false, false, ""},
        {&CReal::Menu_Normal, "Menu_Normal", "存入『MP3』", &CReal::Menu_MyFavorate, false, false, false, ""},
        {&CReal::Menu_Bad, "Menu_Bad", "存入『MIDI』", &CReal::Menu_MyFavorate, false, false, false, ""},
        {&CReal::Menu2_SaveList, "Menu2_SaveList", "存入『RM』", &CReal::Menu_MyFavorate, false, false, false, ""},
        {&CReal::Menu_SaveToSelfD, "Menu_SaveToSelfD", "存入『临时』", &CReal::Menu_MyFavorate, false, false, false, ""},
        {&CReal::Menu5, "Menu5", "播放", nullptr, false, false, false, ""},
        {&CReal::Menu_FromBeginPlay, "Menu_FromBeginPlay", "从头开始连续播放", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_连续播放, "Menu_连续播放", "设置为连续播放", &CReal::Menu5, false, false, false, ""},
        {&CReal::bar10, "bar10", "-", &CReal::Menu5, false, false, false, ""},
        {&CReal::menu1_PlayLast, "menu1_PlayLast", "播放上一首", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu1_PlayNext, "Menu1_PlayNext", "播放下一首", &CReal::Menu5, false, false, false, ""},
        {&CReal::dskjfhruie32746, "dskjfhruie32746", "-", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu1_Play, "Menu1_Play", "重播这一首", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_RePlay, "Menu_RePlay", "循环播放这一首", &CReal::Menu5, false, false, false, ""},
        {&CReal::ijijiji898, "ijijiji898", "-", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_Pause, "Menu_Pause", "播放(Play)", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu5_StopContinuPlay, "Menu5_StopContinuPlay", "停止播放", &CReal::Menu5, false, false, false, ""},
        {&CReal::sdfds87978, "sdfds87978", "-", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_Voice, "Menu_Voice", "声音", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_LeftSound, "Menu_LeftSound", "左声道", &CReal::Menu_Voice, false, false, false, ""},
        {&CReal::Menu_RightSound, "Menu_RightSound", "右声道", &CReal::Menu_Voice, false, false, false, ""},
        {&CReal::Menu_DoubleSound, "Menu_DoubleSound", "双声道", &CReal::Menu_Voice, false, false, true, ""},
        {&CReal::hghig7788, "hghig7788", "-", &CReal::Menu_Voice, false, false, false, ""},
        {&CReal::Menu_Mute, "Menu_Mute", "静音", &CReal::Menu_Voice, false, false, false, ""},
        {&CReal::Menu_Volu, "Menu_Volu", "音量/高低音...", &CReal::Menu_Voice, false, false, false, ""},
        {&CReal::dfhdjkghk, "dfhdjkghk", "-", &CReal::Menu5, false, false, false, ""},
        {&CReal::x1, "x1", "屏幕大小", &CReal::Menu5, false, false, false, ""},
        {&CReal::x2, "x2", "全屏", &CReal::x1, false, false, false, ""},
        {&CReal::x3, "x3", "原始大小", &CReal::x1, false, false, false, ""},
        {&CReal::fdgfdg34564, "fdgfdg34564", "-", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_BeginReListen, "Menu_BeginReListen", "开启『选听复听』", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_BeginPoint, "Menu_BeginPoint", "起点", &CReal::Menu5, false, true, false, ""},
        {&CReal::Menu_EndPoint, "Menu_EndPoint", "终点", &CReal::Menu5, false, true, false, ""},
        {&CReal::nmgbrejghkh, "nmgbrejghkh", "-", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_PauseRec, "Menu_PauseRec", "记录『暂停位置』", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_ConPause, "Menu_ConPause", "从『暂停位置』续播", &CReal::Menu5, false, true, false, ""},
        {&CReal::Menu_ClearPauseRec, "Menu_ClearPauseRec", "清除『暂停位置』记录", &CReal::Menu5, false, true, false, ""},
        {&CReal::sgdf24326, "sgdf24326", "-", &CReal::Menu5, false, false, false, ""},
        {&CReal::Menu_ShowPanel, "Menu_ShowPanel", "显示播放器面板 ALT + Z", &CReal::Menu5, false, false, false, "F12"},
        {&CReal::Menu4, "Menu4", "网络", nullptr, false, false, false, ""},
        {&CReal::Menu_自动选择格式播放, "Menu_自动选择格式播放", "播放八个频道多媒体", &CReal::Menu4, false, false, false, ""},
        {&CReal::menu_下载网络多媒体文件清单, "menu_下载网络多媒体文件清单", "升级八个频道多媒体清单", &CReal::Menu4, false, false, false, ""},
        {&CReal::gfru7456478, "gfru7456478", "-", &CReal::Menu4, false, false, false, ""},
        {&CReal::menu提取多媒体网址, "menu提取多媒体网址", "搜索多媒体和歌词", &CReal::Menu4, false, false, false, ""},
        {&CReal::Menu_监视网页自动提取多媒体链接, "Menu_监视网页自动提取多媒体链接", "提取浏览器的多媒体链接", &CReal::Menu4, false, false, false, ""},
        {&CReal::sdfds234, "sdfds234", "-", &CReal::Menu4, false, false, false, ""},
        {&CReal::menu查看最新版本, "menu查看最新版本", "查看最新版本", &CReal::Menu4, false, false, false, ""},
        {&CReal::Menu给作者提建议, "Menu给作者提建议", "给『奎维拉』作者提建议", &CReal::Menu4, false, false, false, ""},
        {&CReal::Menu_WebPage, "Menu_WebPage", "作者主页", &CReal::Menu4, false, false, false, ""},
        {&CReal::Menu3, "Menu3", "选项", nullptr, false, false, false, ""},
        {&CReal::Menu_EditTipOfDay, "Menu_EditTipOfDay", "编辑动态显示内容", &CReal::Menu3, false, false, false, ""},
        {&CReal::yuryuf, "yuryuf", "-", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu_AutoRECPosition, "Menu_AutoRECPosition", "自动记录当前播放位置", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu_DisableHide, "Menu_DisableHide", "自动隐藏面板", &CReal::Menu3, false, false, false, ""},
        {&CReal::hkgkhgk56456, "hkgkhgk56456", "-", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu3_Option, "Menu3_Option", "奎维拉选项", &CReal::Menu3, false, false, false, ""},
        {&CReal::Real选项, "Real选项", "Real选项", &CReal::Menu3, false, false, false, ""},
        {&CReal::MediaPlayer选项, "MediaPlayer选项", "MediaPlayer选项", &CReal::Menu3, false, false, false, ""},
        {&CReal::fdgdfert456, "fdgdfert456", "-", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu_定制皮肤, "Menu_定制皮肤", "定制背景皮肤...", &CReal::Menu3, false, false, false, ""},
        {&CReal::menu更改标题栏皮肤, "menu更改标题栏皮肤", "更改标题栏皮肤", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu_SetTime, "Menu_SetTime", "定时关机/程序", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu_Language, "Menu_Language", "Language", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu_English, "Menu_English", "English", &CReal::Menu_Language, false, false, false, ""},
        {&CReal::Menu_Chinese, "Menu_Chinese", "中文", &CReal::Menu_Language, false, false, false, ""},
        {&CReal::tfgregtrhhythy, "tfgregtrhhythy", "-", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu5_About, "Menu5_About", "帮助 关于...", &CReal::Menu3, false, false, false, ""},
        {&CReal::w4767647, "w4767647", "-", &CReal::Menu3, false, false, false, ""},
        {&CReal::Menu5_logout, "Menu5_logout", "退出", &CReal::Menu3, false, false, false, ""},
    };
    // One pass is enough because each parent is created before any row that names it.
    for (const MenuDef& d : defs) {
        // The parent is read from its field at this moment, so it is the VbMenu that its own
        // earlier row created.
        VbMenu* parent = d.parent ? this->*(d.parent) : nullptr;
        // Names and captions hold Chinese text, so both are converted from UTF-8. The menu bar's
        // all-ASCII label names use fromLatin1 instead.
        auto* m = new VbMenu(QString::fromUtf8(d.name), QString::fromUtf8(d.caption), parent);
        // A top-level menu has no menu above it, so the window becomes its QObject parent.
        // Submenus are given their parent menu through the constructor.
        if (!parent) m->setParent(this);
        // A false flag makes no call at all, so the menu keeps the state it was constructed with.
        if (d.hidden) m->setVisible(false);
        if (d.disabled) m->setEnabled(false);
        if (d.checked) m->setChecked(true);
        // The shortcut is set on the menu's QAction, with the key sequence parsed from plain text,
        // so the F12 row gets the F12 key.
        if (*d.shortcut) m->action()->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        // Stored only after every setting is applied, so later rows that name this field as their
        // parent find the finished menu.
        this->*(d.member) = m;
    }
}
