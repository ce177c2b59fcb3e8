/*
 * Checks the main window's menu tree against its design. The first test reads sample items from
 * the shared window: child names of two submenus, the child count of each top menu, a separator,
 * hidden, disabled and checked flags, a shortcut, captions and parent links. The second builds a
 * fresh window, flattens the five top menus into one text line per item with outline, and compares
 * the whole list with a literal design text, so any added, dropped, moved or renamed item shows up
 * as a differing line. The separators on several levels are then checked to be real separator
 * actions.
 */
#include "tests/support/testenv.h"

#include "mainwindow/real.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
// Lists direct children only; the items of nested submenus are not included.
QStringList namesOf(const VbMenu* m)
{
    QStringList out;
    for (const VbMenu* c : m->children()) out << c->Name();
    return out;
}
} // namespace

TEST(MenuTree, HoldsEveryItemInDesignOrderWithItsState)
{
    CReal& r = real();
    EXPECT_EQ(r.Menu2->Caption(), QStringLiteral("加载点歌单(&A)"));
    EXPECT_EQ(namesOf(r.Menu_CDrive), (QStringList{"Menu_OpenCD", "Menu_VCD", "Menu_CD", QStringLiteral("menu播放所有MP3")}));
    EXPECT_EQ(namesOf(r.Menu_Voice), (QStringList{"Menu_LeftSound", "Menu_RightSound", "Menu_DoubleSound", "hghig7788",
                                                  "Menu_Mute", "Menu_Volu"}));
    // Counts include separators: Menu4 has 9 children, 7 commands and the separators gfru7456478
    // and sdfds234.
    EXPECT_EQ(r.Menu5->children().size(), 25);
    EXPECT_EQ(r.Menu3->children().size(), 17);
    EXPECT_EQ(r.Menu4->children().size(), 9);
    EXPECT_EQ(r.Menu1->children().size(), 9);
    EXPECT_EQ(r.Menu2->children().size(), 11);

    // The member name and the item's Name() differ; the test pins Name() to the design's spelling
    // with the corner quotes.
    EXPECT_EQ(r.Menu_搜索我的文档和桌面->Name(), QStringLiteral("Menu_搜索『我的文档』和『桌面』"));
    EXPECT_TRUE(r.bar9->action()->isSeparator());
    EXPECT_FALSE(r.Menu_SaveMyFavrate->Visible());
    EXPECT_FALSE(r.Real_Bar1->Visible());
    EXPECT_FALSE(r.Menu_BeginPoint->Enabled());
    EXPECT_FALSE(r.Menu_ConPause->Enabled());
    EXPECT_TRUE(r.Menu_DoubleSound->Checked());
    EXPECT_FALSE(r.Menu_LeftSound->Checked());
    EXPECT_EQ(r.Menu_ShowPanel->action()->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(r.Menu_Pause->Caption(), QStringLiteral("播放(Play)"));
    EXPECT_EQ(r.Menu_BeginReListen->Caption(), QStringLiteral("开启『选听复听』"));
    // Parent links cover a top menu, a second top menu and a nested submenu, Menu_SaveToSelfD
    // under Menu_MyFavorate.
    EXPECT_EQ(r.Menu_LoadMyFaveate->parentMenu(), r.Menu2);
    EXPECT_EQ(r.Menu_MyFavorate->parentMenu(), r.Menu1);
    EXPECT_EQ(r.Menu_SaveToSelfD->parentMenu(), r.Menu_MyFavorate);
}

namespace {
// One line per item, indented by its depth: name, caption and what differs
// from the default state (hidden, disabled, checked, a shortcut).
void outline(const VbMenu* m, int depth, QStringList& out)
{
    // Indents two spaces per level, so a depth-2 item such as Menu_Load1 starts with four spaces.
    QString line = QString(depth * 2, u' ') + m->Name() + u'|' + m->Caption();
    if (!m->Visible()) line += QStringLiteral("|hidden");
    if (!m->Enabled()) line += QStringLiteral("|disabled");
    if (m->Checked()) line += QStringLiteral("|checked");
    // Only non-empty shortcuts are appended, e.g. Menu_ShowPanel ends in "|F12"; default states
    // add nothing, which keeps most lines to name and caption.
    if (!m->action()->shortcut().isEmpty()) line += u'|' + m->action()->shortcut().toString();
    out << line;
    // Depth-first, parent before children, which is the order the expected text lists items.
    for (const VbMenu* c : m->children()) outline(c, depth + 1, out);
}
} // namespace

TEST(MenuTree, MatchesTheDesignItemByItem)
{
    // A fresh window keeps flags that other tests toggle on the shared one (checks, visibility,
    // enabled) at their design values.
    CReal fresh;
    QStringList got;
    // Top menus go in menu-bar order, left to right.
    for (const VbMenu* top : {fresh.Menu2, fresh.Menu1, fresh.Menu5, fresh.Menu4, fresh.Menu3}) outline(top, 0, got);
    const QString expected = QStringLiteral(R"(Menu2|加载点歌单(&A)
  Menu_LoadMyFaveate|加载『我的收藏』
    Menu_Load1|加载『最爱』
    Menu_Load2|加载『较好』
    Menu_Load3|加载『MP3』
    Menu_Load4|加载『MIDI』
    Menu2_LoadFileFromPc|加载『RM』
    Menu_LoadSelfD|加载『临时』
  Menu1_AddRealFileWebAdd|加入多媒体文件的网址
  Menu_CDrive|加载光盘驱动器
    Menu_OpenCD|操纵所有光驱
    Menu_VCD|播放VCD光盘
    Menu_CD|播放CD光盘
    menu播放所有MP3|播放所有MP3
  bar9|-
  Menu_搜索『我的文档』和『桌面』|搜索『我的文档』和『桌面』
  Menu_搜索IE缓存|搜索『IE缓存』
  menu搜索系统缓存|搜索『系统缓存』
  Menu1_AddDir|搜索指定文件夹
  Real_Bar1|-|hidden
  Menu_SaveMyFavrate|保存收藏夹|hidden
  Menu_LoadMyFavrate|加载收藏夹|hidden
Menu1|编辑点歌单
  Menu_Refrash|更新点歌单|hidden
  Menu_Order|排序
    Menu1_Order|按次序排列
    Menu1_Random|随机排序
  sdfre42354|-
  menu移去|移去...
    Menu1_ClearRepeat|重复文件
    menu_移去所有不存在的文件|不存在的文件
    Menu2_RemoveSeleFile|选中的列表文件
    menu移去指定类型的文件|指定类型的文件
    Menu_ClearList|清空点歌单
  Real_bar2|-
  menu当前文件|当前文件...
    Menu1_Find|定位
    menu复制当前文件名|复制路径或网址
    menu下载|下载
    menu歌词|歌词
    Menu1_RealReName|更改文件名
    Menu1_RealDele|从磁盘删除
  bar7|-
  Menu_SaveList|保存点歌单到当前收藏
  Menu_MyFavorate|将选中项存入『我的收藏』
    Menu_MyLove|存入『最爱』
    Menu_nice|存入『较好』
    Menu_Normal|存入『MP3』
    Menu_Bad|存入『MIDI』
    Menu2_SaveList|存入『RM』
    Menu_SaveToSelfD|存入『临时』
Menu5|播放
  Menu_FromBeginPlay|从头开始连续播放
  Menu_连续播放|设置为连续播放
  bar10|-
  menu1_PlayLast|播放上一首
  Menu1_PlayNext|播放下一首
  dskjfhruie32746|-
  Menu1_Play|重播这一首
  Menu_RePlay|循环播放这一首
  ijijiji898|-
  Menu_Pause|播放(Play)
  Menu5_StopContinuPlay|停止播放
  sdfds87978|-
  Menu_Voice|声音
    Menu_LeftSound|左声道
    Menu_RightSound|右声道
    Menu_DoubleSound|双声道|checked
    hghig7788|-
    Menu_Mute|静音
    Menu_Volu|音量/高低音...
  dfhdjkghk|-
  x1|屏幕大小
    x2|全屏
    x3|原始大小
  fdgfdg34564|-
  Menu_BeginReListen|开启『选听复听』
  Menu_BeginPoint|起点|disabled
  Menu_EndPoint|终点|disabled
  nmgbrejghkh|-
  Menu_PauseRec|记录『暂停位置』
  Menu_ConPause|从『暂停位置』续播|disabled
  Menu_ClearPauseRec|清除『暂停位置』记录|disabled
  sgdf24326|-
  Menu_ShowPanel|显示播放器面板 ALT + Z|F12
Menu4|网络
  Menu_自动选择格式播放|播放八个频道多媒体
  menu_下载网络多媒体文件清单|升级八个频道多媒体清单
  gfru7456478|-
  menu提取多媒体网址|搜索多媒体和歌词
  Menu_监视网页自动提取多媒体链接|提取浏览器的多媒体链接
  sdfds234|-
  menu查看最新版本|查看最新版本
  Menu给作者提建议|给『奎维拉』作者提建议
  Menu_WebPage|作者主页
Menu3|选项
  Menu_EditTipOfDay|编辑动态显示内容
  yuryuf|-
  Menu_AutoRECPosition|自动记录当前播放位置
  Menu_DisableHide|自动隐藏面板
  hkgkhgk56456|-
  Menu3_Option|奎维拉选项
  Real选项|Real选项
  MediaPlayer选项|MediaPlayer选项
  fdgdfert456|-
  Menu_定制皮肤|定制背景皮肤...
  menu更改标题栏皮肤|更改标题栏皮肤
  Menu_SetTime|定时关机/程序
  Menu_Language|Language
    Menu_English|English
    Menu_Chinese|中文
  tfgregtrhhythy|-
  Menu5_About|帮助 关于...
  w4767647|-
  Menu5_logout|退出)");
    // The raw string has no trailing newline, so the split yields exactly one entry per item and
    // no empty last entry.
    EXPECT_EQ(got, expected.split(u'\n'));
    // Separators are separators in the shown menus.
    for (const VbMenu* sep : {fresh.bar9, fresh.sdfre42354, fresh.hghig7788, fresh.w4767647})
        EXPECT_TRUE(sep->action()->isSeparator());
}
