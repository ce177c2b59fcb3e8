// Stand-ins for procedures that other parts of the program provide. Each is
// marked with what it must become; none may stay once its owner lands.
#include "mainwindow/real.h"
#include "mainwindow/real_pending_9c.h"

namespace pending {

// PENDING(title-skin chooser): SkinPic(); platform::UnloadForm<CSkinPic>();
// -- SkinPic's load selects Option1 of the stored "皮肤"/"标题" (default "0"),
// whose click copies that look's three title pictures into
// real.imgTitleLeft, imgTitleMain and imgTitleRight.
void LoadAndUnloadSkinPic() {}

// PENDING(skin maker, title-skin chooser): return true.
bool SkinDialogsAvailable() { return false; }

// PENDING(skin maker): SkinMake().Show();
void ShowSkinMake() {}

// PENDING(title-skin chooser): SkinPic().Show();
void ShowSkinPic() {}

} // namespace pending

// PENDING(language switch): stores "english" under "选项设置"/Language and
// captions every control of the main window from section "ENGLISH" of the
// language file (core::ReadLanguageCaption, the control's name as key, its
// current caption as default).
void CReal::Menu_English_Click() {}

// PENDING(language switch): the same with "chinese" and section "CHINESE".
void CReal::Menu_Chinese_Click() {}
