#include "tests/support/testenv.h"

#include "mainwindow/real.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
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
    EXPECT_EQ(r.Menu5->children().size(), 25);
    EXPECT_EQ(r.Menu3->children().size(), 17);
    EXPECT_EQ(r.Menu4->children().size(), 9);
    EXPECT_EQ(r.Menu1->children().size(), 9);
    EXPECT_EQ(r.Menu2->children().size(), 11);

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
    EXPECT_EQ(r.Menu_LoadMyFaveate->parentMenu(), r.Menu2);
    EXPECT_EQ(r.Menu_MyFavorate->parentMenu(), r.Menu1);
    EXPECT_EQ(r.Menu_SaveToSelfD->parentMenu(), r.Menu_MyFavorate);
}
