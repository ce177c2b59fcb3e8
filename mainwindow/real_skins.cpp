// The two skin commands of the main window's options menu: the window moves
// above the screen while the skin maker or the title-skin chooser is open;
// the dialog slides it back into view when it closes.
#include "mainwindow/real.h"
#include "tools/skinmake.h"
#include "tools/skinpic.h"

using namespace platform;

void CReal::connectSkinMenus()
{
    connect(Menu_定制皮肤, &VbMenu::Click, this, &CReal::Menu_定制皮肤_Click);
    connect(menu更改标题栏皮肤, &VbMenu::Click, this, &CReal::menu更改标题栏皮肤_Click);
}

void CReal::Menu_定制皮肤_Click()
{
    setTop(-Height());
    SkinMake().Show();
}

void CReal::menu更改标题栏皮肤_Click()
{
    setTop(-Height());
    SkinPic().Show();
}
