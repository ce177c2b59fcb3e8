// Entry points of the Vantrellis library: the class object, the unload
// check, self-registration into the per-user class store, and the version
// block as an ELF note.
#include "softbtn/classstore.h"
#include "softbtn/module.h"
#include "softbtn/typelib.h"
#include "softbtn/vantrellis_abi.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

using namespace vabi;

namespace vtl {

namespace {
// gObjects counts live objects that called ModuleLock; gLocks counts LockServer(true) calls not
// yet undone. DllCanUnloadNow needs both at zero.
std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};
}  // namespace

void ModuleLock() { ++gObjects; }
void ModuleUnlock() { --gObjects; }
long ModuleObjectCount() { return gObjects.load(); }

namespace {

class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
public:
    // The factory counts as one of those objects, so a host that keeps one makes DllCanUnloadNow
    // answer S_FALSE.
    ClassFactory() { ModuleLock(); }
    ~ClassFactory() { ModuleUnlock(); }

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override
    {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation is refused, so a caller passing an outer object gets no instance.
        if (outer) return CLASS_E_NOAGGREGATION;
        return CreateSoftBtn(iid, out);
    }
    HRESULT LockServer(bool lock) override
    {
        if (lock) {
            ++gLocks;
        } else {
            // An unlock at 0 leaves the count at 0. compare_exchange_weak reloads `cur` when it
            // fails, so a race with another thread retries on the new value.
            long cur = gLocks.load();
            while (cur > 0 && !gLocks.compare_exchange_weak(cur, cur - 1)) {
            }
        }
        return S_OK;
    }
};

// ---------------------------------------------------------------- registration

constexpr const char* kClassDescription = "SoftBtn";
constexpr const char* kProgId = "Vantrellis.SoftBtn";
constexpr const char* kThreadingModel = "Apartment";

std::string VersionText() { return std::to_string(kLibMajor) + "." + std::to_string(kLibMinor); }
std::string TypeLibKey() { return "TypeLib\\" + GuidToString(vantrellis::LIBID_Vantrellis) + "\\" + VersionText(); }
std::string LocaleText()
{
    char buf[16];
    // Hex without a prefix: a locale value of 255 is written "ff".
    std::snprintf(buf, sizeof buf, "%x", vantrellis::LibraryLocale);
    return buf;
}

struct InterfaceEntry {
    IID iid;
    const char* name;
};
// These two interface keys are written by Register and removed by RemoveOwnEntries.
const InterfaceEntry kInterfaces[] = {{vantrellis::IID__SoftBtn, "_SoftBtn"}, {vantrellis::DIID___SoftBtn, "__SoftBtn"}};

// Absolute path of this library file, found through the loader.
std::string OwnPath()
{
    Dl_info info{};
    // Asks for the file holding a function of this library, so the result names the library itself
    // and not the host program.
    if (!dladdr(reinterpret_cast<void*>(&ModuleLock), &info) || !info.dli_fname || !*info.dli_fname) return {};
    char buf[PATH_MAX];
    // realpath resolves symlinks, so the stored path compares equal to the canonicalFilePath the
    // host checks in servesSoftBtn.
    if (!realpath(info.dli_fname, buf)) return {};
    return buf;
}

void RemoveOwnEntries(classstore::Hive& h)
{
    // Each call drops a whole subtree, values and subkeys alike.
    h.RemoveTree(classstore::ClsidKey(vantrellis::CLSID_SoftBtn));
    h.RemoveTree(kProgId);
    h.RemoveTree(TypeLibKey());
    for (const InterfaceEntry& i : kInterfaces) h.RemoveTree("Interface\\" + GuidToString(i.iid));
}

// A store with lines that could not be read is kept beside the store
// before a save leaves them out. False when no copy could be made: the
// store is then not written over.
bool KeepWhatCannotBeRead(const classstore::Hive& h)
{
    if (!h.Damaged()) return true;
    const std::string store = classstore::StorePath();
    const std::string kept = classstore::KeepDamagedCopy(store);
    if (kept.empty()) {
        std::fprintf(stderr, "Vantrellis: %s holds lines that cannot be read, and no copy of it could be kept; it is left as it is\n",
                     store.c_str());
        return false;
    }
    std::fprintf(stderr, "Vantrellis: %s held lines that cannot be read; the file is kept as %s and the store is written anew\n",
                 store.c_str(), kept.c_str());
    return true;
}

}  // namespace

HRESULT Register()
{
    const std::string path = OwnPath();
    if (path.empty()) return SELFREG_E_CLASS;
    const std::string dir = path.substr(0, path.rfind('/'));
    const std::string clsid = GuidToString(vantrellis::CLSID_SoftBtn);
    const std::string libid = GuidToString(vantrellis::LIBID_Vantrellis);

    // The lock lives until Register returns, spanning the load, the edits and the save.
    classstore::StoreLock lock;
    classstore::Hive h;
    // Either failure gives SELFREG_E_CLASS, the result on which the host keeps the class for its
    // own run.
    if (!h.Load(classstore::StorePath()) || !KeepWhatCannotBeRead(h)) return SELFREG_E_CLASS;
    RemoveOwnEntries(h);  // a second registration replaces the first

    const std::string ck = classstore::ClsidKey(vantrellis::CLSID_SoftBtn);
    h.SetDefault(ck, kClassDescription);
    // This path is what GetClassObject on the host side passes to dlopen.
    h.SetDefault(ck + "\\InprocServer32", path);
    h.Set(ck + "\\InprocServer32", "ThreadingModel", kThreadingModel);
    h.SetDefault(ck + "\\ProgID", kProgId);
    // A key with no value; its presence alone marks the class as a control.
    h.SetKey(ck + "\\Control");
    h.SetDefault(ck + "\\TypeLib", libid);
    h.SetDefault(ck + "\\Version", VersionText());

    h.SetDefault(kProgId, kClassDescription);
    h.SetDefault(std::string(kProgId) + "\\CLSID", clsid);

    const std::string tl = TypeLibKey();
    h.SetDefault(tl, "Vantrellis");
    // The type library's file is recorded under its locale and a "linux" platform subkey.
    h.SetDefault(tl + "\\" + LocaleText() + "\\linux", path);
    h.SetDefault(tl + "\\FLAGS", std::to_string(LIBFLAG_FCONTROL));
    h.SetDefault(tl + "\\HELPDIR", dir);

    for (const InterfaceEntry& i : kInterfaces) {
        const std::string ik = "Interface\\" + GuidToString(i.iid);
        h.SetDefault(ik, i.name);
        h.SetDefault(ik + "\\TypeLib", libid);
        h.Set(ik + "\\TypeLib", "Version", VersionText());
    }
    return h.Save(classstore::StorePath()) ? S_OK : SELFREG_E_CLASS;
}

HRESULT Unregister()
{
    classstore::StoreLock lock;
    classstore::Hive h;
    if (!h.Load(classstore::StorePath())) return SELFREG_E_CLASS;
    // A copy taken before the removal, so the key count can show whether anything was removed.
    classstore::Hive before = h;
    RemoveOwnEntries(h);
    // Nothing removed means nothing is written, so a damaged store is then left untouched.
    if (h.Keys().size() == before.Keys().size()) return S_OK;  // nothing of ours was there
    if (!KeepWhatCannotBeRead(h)) return SELFREG_E_CLASS;
    return h.Save(classstore::StorePath()) ? S_OK : SELFREG_E_CLASS;
}

}  // namespace vtl

// ---------------------------------------------------------------- exports

#define VANTRELLIS_EXPORT extern "C" __attribute__((visibility("default")))

VANTRELLIS_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out)
{
    // out is cleared first, so a caller never sees a stale pointer after a failure.
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!clsid || !iid) return E_INVALIDARG;
    if (*clsid != vantrellis::CLSID_SoftBtn) return CLASS_E_CLASSNOTAVAILABLE;
    // The maker's reference goes once the query has taken its own.
    return ComPtr<vtl::ClassFactory>::Adopt(new vtl::ClassFactory())->QueryInterface(*iid, out);
}

VANTRELLIS_EXPORT HRESULT DllCanUnloadNow()
{
    // S_FALSE while any object is alive or any server lock is held.
    return (vtl::ModuleObjectCount() == 0 && vtl::gLocks.load() == 0) ? S_OK : S_FALSE;
}

VANTRELLIS_EXPORT HRESULT DllRegisterServer() { return vtl::Register(); }

VANTRELLIS_EXPORT HRESULT DllUnregisterServer() { return vtl::Unregister(); }

// ---------------------------------------------------------------- version block

namespace {

#define VANTRELLIS_VERSION_BLOCK                                                                             \
    "FileVersion=2.0.0.36\n"                                                                                 \
    "ProductVersion=2.0.0.36\n"                                                                              \
    "OLESelfRegister\n"                                                                                      \
    "FileDescription=Vantrellis button control library\n"                                                    \
    "ProductName=Vantrellis\n"                                                                               \
    "OriginalFilename=libVantrellis.so\n"

// sizeof counts the terminating NUL: 11 here, padded to 12 in `name`, which is what
// ReadVersionBlock's align4 expects.
constexpr size_t kNameSize = sizeof("Vantrellis");
constexpr size_t kDescSize = sizeof(VANTRELLIS_VERSION_BLOCK);

// Mirrors an ELF note: three 32-bit words, then the name and the description, each padded to a
// multiple of 4.
struct alignas(4) VersionNote {
    uint32_t namesz;
    uint32_t descsz;
    uint32_t type;
    char name[(kNameSize + 3) & ~size_t(3)];
    char desc[(kDescSize + 3) & ~size_t(3)];
};

// Kept out of clang's AddressSanitizer, whose padding around globals would
// align the section past what a note may have (gcc leaves such sections alone).
#if defined(__clang__)
#define VANTRELLIS_NOTE_UNPADDED __attribute__((no_sanitize("address")))
#else
#define VANTRELLIS_NOTE_UNPADDED
#endif

// Note type 1 of owner "Vantrellis": the version block, "key=value" lines.
__attribute__((section(".note.vantrellis.version"), used, aligned(4))) VANTRELLIS_NOTE_UNPADDED const VersionNote
    kVersionNote = {kNameSize, kDescSize, 1, "Vantrellis", VANTRELLIS_VERSION_BLOCK};

}  // namespace
