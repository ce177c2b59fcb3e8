// Book-keeping of the Vantrellis library: every object the library hands out
// counts as long as it lives, so that DllCanUnloadNow can tell a host whether
// code of the library is still in use.
#pragma once

#include "softbtn/vantrellis_util.h"

namespace vtl {

void ModuleLock();
void ModuleUnlock();
long ModuleObjectCount();

// Policy for the shared font and picture templates: objects the library makes count.
struct LibraryModule {
    static void Lock() { ModuleLock(); }
    static void Unlock() { ModuleUnlock(); }
};
using LibraryFont = vabi::FontObject<LibraryModule>;
using LibraryPicture = vabi::PictureObject<LibraryModule>;

// Creates a new SoftBtn instance and queries it for `iid`.
vabi::HRESULT CreateSoftBtn(const vabi::IID& iid, void** out);

}  // namespace vtl
