/*
 * Finds, loads and calls the control library for the program. A class named by braced CLSID text
 * or by ProgID is looked up first in the classes this run keeps for itself, then in the per-user
 * class store. Its library is opened with dlopen once per canonical path, and its exported
 * DllGetClassObject is asked for a class object. The store is cached by storeHive and read again
 * only when stat shows a different file, while loaded() and entries() keep each opened handle and
 * entry point so no library is opened or searched twice. Registration runs the library's own
 * export only after ReadVersionBlock has found the self-registration marker in its ELF note, and
 * EnsureSoftBtnRegistered falls back to runClasses when the store cannot be saved. The rest
 * converts QImage and QFont to and from the picture and font objects the interface carries.
 */
#include "softbtn/comhost.h"
#include "softbtn/classstore.h"
#include "platform/sharedlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <elf.h>
#include <vector>

using namespace vabi;

namespace vhost {

namespace {

// Canonical file path to dlopen handle. Keying by the resolved path makes a symlink and its target
// share one handle, which entries() then relies on.
QHash<QString, void*>& loaded()
{
    static QHash<QString, void*> libs;
    return libs;
}

// Each library's class-object entry, looked up once: a lookup takes the
// dynamic loader's lock, which another thread loading libraries may hold
// for a long time.
QHash<void*, PFN_DllGetClassObject>& entries()
{
    static QHash<void*, PFN_DllGetClassObject> found;
    return found;
}

std::string Utf8(const QString& s) { return s.toStdString(); }

const char* const kSoftBtnProgId = "Vantrellis.SoftBtn";

// Classes this run keeps for itself when the class store could not take
// them (a configuration folder that cannot be written): looked up before
// the store, whose entries for them are stale.
classstore::Hive& runClasses()
{
    static classstore::Hive h;
    return h;
}

// The class store as last read. A window creates its controls one by one,
// each looking its class up: the file is read again only when it has
// changed (a save renames a new file into place) or its place has.
std::shared_ptr<const classstore::Hive> storeHive()
{
    // What identified the store file at the last read: device, inode, size and nanosecond
    // modification time. A save that renames a new file into place changes the inode even when
    // size and time happen to match.
    struct Read {
        std::string path;
        bool there = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime{};
        std::shared_ptr<const classstore::Hive> hive;
    };
    static std::mutex lock;
    static Read last;
    // The path is asked for on every call and compared too, so a store that moves is read from its
    // new place.
    const std::string path = classstore::StorePath();
    struct stat st {};
    // A missing file is a state of its own: it stays "the same" for as long as it stays missing.
    const bool there = ::stat(path.c_str(), &st) == 0;
    const std::lock_guard<std::mutex> hold(lock);
    const bool same = last.hive && last.path == path && last.there == there &&
                      (!there || (last.dev == st.st_dev && last.ino == st.st_ino && last.size == st.st_size &&
                                  last.mtime.tv_sec == st.st_mtim.tv_sec && last.mtime.tv_nsec == st.st_mtim.tv_nsec));
    if (same) return last.hive;
    auto h = std::make_shared<classstore::Hive>();
    // A store that could not be read is read again at the next lookup, and so
    // is one changed within the last second: a change written in place in the
    // same tick of the file system's clock would leave its time as it was.
    const bool read = h->Load(path);
    // Worked example: a file modified at second 100 and read at second 101 gives 101 > 101, false,
    // so it is not kept and the next lookup reads it again; read at second 102 it is kept.
    const bool settled = !there || std::time(nullptr) > st.st_mtim.tv_sec + 1;
    // last is overwritten even when this read is not kept, with a null hive, so the next call's
    // `same` test fails and the file is read again.
    last = Read{path, there, st.st_dev, st.st_ino, st.st_size, st.st_mtim, read && settled ? h : nullptr};
    // The caller gets this read's hive whether or not it was kept for later lookups.
    return h;
}

// The hive names the SoftBtn class, by ProgID too, in the library `own`.
bool servesSoftBtn(const classstore::Hive& h, const QString& own)
{
    // Both directions must agree: the CLSID's server path must resolve to `own`, and the ProgID
    // must map back to the same CLSID.
    const std::string path = classstore::InprocServerOf(h, vantrellis::CLSID_SoftBtn);
    CLSID byProgId{};
    return !path.empty() && QFileInfo(QString::fromStdString(path)).canonicalFilePath() == own &&
           classstore::ClsidFromProgId(h, kSoftBtnProgId, &byProgId) && byProgId == vantrellis::CLSID_SoftBtn;
}

// The same key GetClassObject reads in runClasses() before it consults the store.
std::string softBtnServerKey() { return classstore::ClsidKey(vantrellis::CLSID_SoftBtn) + "\\InprocServer32"; }

// Parses "key=value" lines; a line without "=" is a marker.
void ParseBlock(const QByteArray& desc, VersionBlock* out)
{
    // Only the text before the first NUL is parsed; a note description built from a string literal
    // ends in one.
    QByteArray text = desc;
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty()) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            // This is the only marker recognised; any other line without "=" is ignored.
            if (line == QLatin1String("OLESelfRegister")) out->selfRegister = true;
            continue;
        }
        // Key and value are both trimmed, so " FileVersion = 2 " gives FileVersion → "2". A
        // repeated key keeps its last value, because QMap::insert replaces.
        out->values.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
}

using EntryFn = HRESULT (*)();

// Checks run from cheapest to costliest: the file must exist, then carry the marker, then load,
// then export `entry`. Each failure maps to its own result and message. A library loaded here
// stays in loaded() afterwards, like any other.
HRESULT RunEntry(const QString& libraryPath, const char* entry, QString* message)
{
    auto say = [&](const QString& m) {
        if (message) *message = m;
    };
    const QFileInfo fi(libraryPath);
    if (!fi.isFile()) {
        say(QStringLiteral("%1: no such library file").arg(libraryPath));
        return CO_E_DLLNOTFOUND;
    }
    // The marker is read from the file itself, so a library without it is rejected before dlopen
    // runs any of its code.
    const VersionBlock vb = ReadVersionBlock(fi.absoluteFilePath());
    if (!vb.selfRegister) {
        say(QStringLiteral("%1: the library does not register itself (no OLESelfRegister marker)").arg(libraryPath));
        return CO_E_ERRORINDLL;
    }
    QString error;
    void* h = LoadLibrary(fi.absoluteFilePath(), &error);
    if (!h) {
        say(QStringLiteral("%1: cannot load: %2").arg(libraryPath, error));
        return CO_E_DLLNOTFOUND;
    }
    // The symbol is looked up in this library's handle only, not in the global namespace.
    auto fn = reinterpret_cast<EntryFn>(dlsym(h, entry));
    if (!fn) {
        say(QStringLiteral("%1: the entry point %2 was not found").arg(libraryPath, QLatin1String(entry)));
        return CO_E_ERRORINDLL;
    }
    const HRESULT hr = fn();
    if (SUCCEEDED(hr)) say(QStringLiteral("%1 in %2 succeeded.").arg(QLatin1String(entry), libraryPath));
    else say(QStringLiteral("%1 in %2 failed: %3").arg(QLatin1String(entry), libraryPath, ResultText(hr)));
    return hr;
}

}  // namespace

// Reads the file directly, without loading it. It accepts only 64-bit little-endian ELF whose
// section header size matches Elf64_Shdr, and bounds every count and size it reads so a damaged
// file yields an empty block rather than a huge allocation.
VersionBlock ReadVersionBlock(const QString& libraryPath)
{
    VersionBlock out;
    QFile f(libraryPath);
    if (!f.open(QIODevice::ReadOnly)) return out;
    Elf64_Ehdr eh{};
    if (f.read(reinterpret_cast<char*>(&eh), sizeof eh) != sizeof eh) return out;
    if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0)
        return out;
    // At most 4096 section headers are read; a file with more is treated as having no block.
    if (eh.e_shnum > 4096 || !f.seek(static_cast<qint64>(eh.e_shoff))) return out;
    std::vector<Elf64_Shdr> sections(eh.e_shnum);
    const qint64 bytes = static_cast<qint64>(sizeof(Elf64_Shdr)) * eh.e_shnum;
    if (f.read(reinterpret_cast<char*>(sections.data()), bytes) != bytes) return out;
    for (const Elf64_Shdr& sh : sections) {
        // Only note sections of 1 MiB or less are read; one that fails to seek or read is skipped,
        // and the rest are still searched.
        if (sh.sh_type != SHT_NOTE || sh.sh_size == 0 || sh.sh_size > (1u << 20)) continue;
        if (!f.seek(static_cast<qint64>(sh.sh_offset))) continue;
        std::vector<char> data(static_cast<size_t>(sh.sh_size));
        if (f.read(data.data(), static_cast<qint64>(data.size())) != static_cast<qint64>(data.size())) continue;
        auto align4 = [](size_t n) { return (n + 3) & ~size_t(3); };
        size_t pos = 0;
        // Each note is a 12-byte header followed by the name and the description, each padded to a
        // multiple of 4.
        while (pos + 12 <= data.size()) {
            uint32_t head[3];  // name size, description size, type
            std::memcpy(head, data.data() + pos, sizeof head);
            pos += sizeof head;
            const uint32_t namesz = head[0], descsz = head[1], type = head[2];
            // Oversized or overrunning notes stop the walk of this section only.
            if (namesz > 256 || descsz > (1u << 16)) break;
            const size_t descAt = pos + align4(namesz);
            if (descAt + descsz > data.size()) break;
            // namesz counts the terminating NUL, which is dropped: a namesz of 11 compares 10
            // bytes, and the description starts align4(11) = 12 bytes after the header.
            const QByteArray name(data.data() + pos, namesz > 0 ? static_cast<qsizetype>(namesz) - 1 : 0);
            if (name == "Vantrellis" && type == 1) {
                out.found = true;
                ParseBlock(QByteArray(data.data() + descAt, static_cast<qsizetype>(descsz)), &out);
            }
            // The next note starts after the description, padded the same way.
            pos = descAt + align4(descsz);
        }
    }
    // found stays false when no note matched. Several matching notes merge into one block, with
    // later keys replacing earlier ones.
    return out;
}

void* LoadLibrary(const QString& path, QString* error)
{
    // Empty when the file does not exist, which is reported before dlopen is tried.
    const QString key = QFileInfo(path).canonicalFilePath();
    if (key.isEmpty()) {
        if (error) *error = QStringLiteral("file not found");
        return nullptr;
    }
    if (void* h = loaded().value(key)) return h;
    // Clears any pending loader error, so the dlerror below reports this dlopen's failure.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps
    // the library's symbols from resolving other libraries' references.
    void* h = dlopen(QFile::encodeName(key).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        if (error) *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    // Only successes are cached; a failed path is tried again on the next call.
    loaded().insert(key, h);
    return h;
}

HRESULT ClsidFromText(const QString& classText, CLSID* clsid)
{
    if (!clsid) return E_POINTER;
    const std::string text = Utf8(classText.trimmed());
    // Braced text is parsed directly and never checked against any store; malformed braces give
    // CO_E_CLASSSTRING.
    if (!text.empty() && text.front() == '{') return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
    // What this run registered stands above what the store still says.
    const bool found =
        classstore::ClsidFromProgId(runClasses(), text, clsid) || classstore::ClsidFromProgId(*storeHive(), text, clsid);
    return found ? S_OK : CO_E_CLASSSTRING;
}

HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    // A class this run holds for itself names its library here, or names
    // none when the run must not make it from any library.
    const std::string* held = runClasses().Get(classstore::ClsidKey(clsid) + "\\InprocServer32");
    // The store is consulted only when this run holds no entry for the class.
    const std::string path = held ? *held : classstore::InprocServerOf(*storeHive(), clsid);
    // An empty path the run holds means the class is deliberately blocked (CO_E_DLLNOTFOUND),
    // while an empty path from the store means it is not registered.
    if (path.empty()) return held ? CO_E_DLLNOTFOUND : REGDB_E_CLASSNOTREG;
    void* lib = LoadLibrary(QString::fromStdString(path));
    if (!lib) return CO_E_DLLNOTFOUND;
    // Keyed by handle; this works because LoadLibrary returns one handle per canonical path.
    PFN_DllGetClassObject get = entries().value(lib);
    if (!get) {
        get = reinterpret_cast<PFN_DllGetClassObject>(dlsym(lib, "DllGetClassObject"));
        if (!get) return CO_E_ERRORINDLL;
        entries().insert(lib, get);
    }
    // The library's own result is passed through unchanged, for example CLASS_E_CLASSNOTAVAILABLE
    // for a class it does not make.
    return get(&clsid, &iid, out);
}

HRESULT CreateInstance(const QString& classText, const IID& iid, void** out)
{
    if (!out) return E_POINTER;
    *out = nullptr;
    CLSID clsid{};
    HRESULT hr = ClsidFromText(classText, &clsid);
    // An unknown ProgID such as "Foo.Bar" becomes REGDB_E_CLASSNOTREG, while malformed braced text
    // keeps CO_E_CLASSSTRING, so callers can tell a missing class from a bad name.
    if (FAILED(hr)) return hr == CO_E_CLASSSTRING && !classText.trimmed().startsWith(u'{') ? REGDB_E_CLASSNOTREG : hr;
    ComPtr<IClassFactory> factory;
    // The factory reference is released when `factory` goes out of scope; the new instance keeps
    // whatever references it holds on its own.
    hr = GetClassObject(clsid, IID_IClassFactory, factory.putVoid());
    if (FAILED(hr)) return hr;
    return factory->CreateInstance(nullptr, iid, out);
}

HRESULT RegisterServer(const QString& libraryPath, QString* message)
{
    return RunEntry(libraryPath, "DllRegisterServer", message);
}

HRESULT UnregisterServer(const QString& libraryPath, QString* message)
{
    return RunEntry(libraryPath, "DllUnregisterServer", message);
}

QString DefaultLibraryPath()
{
    // Candidates are tried in the order PrivateLibraryPaths gives them; the first one that is an
    // existing file wins.
    for (const QString& path : platform::PrivateLibraryPaths(QStringLiteral("libVantrellis.so")))
        if (QFileInfo(path).isFile()) return path;
    return QString();
}

bool EnsureSoftBtnRegistered(QString* message)
{
    const QString lib = DefaultLibraryPath();
    if (lib.isEmpty()) {
        // No SoftBtn from any other library, whatever the store names.
        runClasses().SetDefault(softBtnServerKey(), std::string());
        const QString said = QStringLiteral("libVantrellis.so was not found (%1); the soft buttons are missing")
                                 .arg(platform::PrivateLibraryPaths(QStringLiteral("libVantrellis.so")).join(QStringLiteral(", ")));
        std::fprintf(stderr, "quorvella: %s\n", said.toLocal8Bit().constData());
        if (message) *message = said;
        // From here on, GetClassObject answers CO_E_DLLNOTFOUND for this class, because the empty
        // path held above stops it from falling back to the store.
        return false;
    }
    // The store must name the program's own library: an entry left by
    // another copy of the program (a build tree, an older installation) is
    // replaced, never followed.
    const QString own = QFileInfo(lib).canonicalFilePath();
    // The store is tried first; runClasses() matters when an earlier call in this run had to keep
    // the class itself.
    if (servesSoftBtn(*storeHive(), own) || servesSoftBtn(runClasses(), own)) return true;
    // A successful registration rewrites the store file, so storeHive sees a changed file and
    // reads it again at the next lookup.
    const HRESULT hr = RegisterServer(lib, message);
    if (SUCCEEDED(hr)) return true;
    // The library registered itself but the store did not take it: this run
    // keeps the class, and says once that the store could not be saved.
    if (hr != SELFREG_E_CLASS) return false;
    const std::string clsid = GuidToString(vantrellis::CLSID_SoftBtn);
    runClasses().SetDefault(softBtnServerKey(), Utf8(own));
    // Both keys are set so that GetClassObject finds the library and ClsidFromText finds the
    // ProgID without the store.
    runClasses().SetDefault(std::string(kSoftBtnProgId) + "\\CLSID", clsid);
    // Why: the store cannot be read (a pipe in its place), or not written.
    classstore::Hive unread;
    std::string why = unread.Load(classstore::StorePath()) ? classstore::WriteProblem() : unread.Problem();
    // When neither the read nor the write reports a reason, the result text of the failed
    // registration is used instead.
    if (why.empty()) why = Utf8(ResultText(hr));
    const QString said = QStringLiteral("the class store %1 could not be saved (%2); the SoftBtn control is registered for this run only")
                             .arg(QString::fromStdString(classstore::StorePath()), QString::fromStdString(why));
    std::fprintf(stderr, "quorvella: %s\n", said.toLocal8Bit().constData());
    if (message) *message = said;
    // True when both entries just set name `own` and map back to the class.
    return servesSoftBtn(runClasses(), own);
}

QString ResultText(HRESULT hr)
{
    const char* what = nullptr;
    // Codes not listed here get only their hex form.
    switch (hr) {
    case S_OK: what = "success"; break;
    case S_FALSE: what = "false"; break;
    case E_NOTIMPL: what = "not implemented"; break;
    case E_NOINTERFACE: what = "no such interface"; break;
    case E_POINTER: what = "invalid pointer"; break;
    case E_FAIL: what = "unspecified failure"; break;
    case E_UNEXPECTED: what = "unexpected failure"; break;
    case E_OUTOFMEMORY: what = "out of memory"; break;
    case E_INVALIDARG: what = "invalid argument"; break;
    case DISP_E_MEMBERNOTFOUND: what = "member not found"; break;
    case DISP_E_TYPEMISMATCH: what = "type mismatch"; break;
    case DISP_E_OVERFLOW: what = "overflow"; break;
    case DISP_E_BADPARAMCOUNT: what = "wrong number of arguments"; break;
    case CLASS_E_NOAGGREGATION: what = "class cannot be aggregated"; break;
    case CLASS_E_CLASSNOTAVAILABLE: what = "class not available from this library"; break;
    case REGDB_E_CLASSNOTREG: what = "class not registered"; break;
    case CO_E_CLASSSTRING: what = "invalid class string"; break;
    case CO_E_DLLNOTFOUND: what = "library not found or not loadable"; break;
    case CO_E_ERRORINDLL: what = "error in the library file"; break;
    case SELFREG_E_CLASS: what = "the class could not be registered"; break;
    case CTL_E_INVALIDPROPERTYVALUE: what = "invalid property value"; break;
    case CTL_E_OVERFLOW: what = "overflow"; break;
    default: break;
    }
    // The code is printed as unsigned 32-bit hex, upper case, zero-padded to 8 digits: an hr of 5
    // gives "0x00000005".
    const QString code =
        QStringLiteral("0x") + QString::number(static_cast<uint32_t>(hr), 16).toUpper().rightJustified(8, u'0');
    return what ? QStringLiteral("%1 (%2)").arg(code, QLatin1String(what)) : code;
}

// ---------------------------------------------------------------- pictures and fonts

ComPtr<IPicture> MakePicture(const QImage& image, QPoint hotspot)
{
    // A null image gives a 0×0 picture rather than no object.
    if (image.isNull()) return ComPtr<IPicture>::Adopt(new HostPicture({}, 0, 0));
    // Rows are copied one at a time into a tightly packed width × height buffer, one uint32 per
    // pixel.
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<uint32_t> px(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()));
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(&px[static_cast<size_t>(y) * static_cast<size_t>(img.width())], img.constScanLine(y),
                    static_cast<size_t>(img.width()) * 4);
    return ComPtr<IPicture>::Adopt(new HostPicture(std::move(px), img.width(), img.height(), PICTYPE_BITMAP,
                                                   hotspot.x(), hotspot.y()));
}

QImage ImageOf(IPicture* picture)
{
    if (!picture) return {};
    uint32_t handle = 0;
    // A picture with handle 0 gives a null image.
    if (FAILED(picture->get_Handle(&handle)) || handle == 0) return {};
    const uint32_t* px = nullptr;
    int32_t w = 0, h = 0, stride = 0;
    // stride is in bytes and may exceed w × 4, so each row starts at y × stride in the source.
    if (FAILED(picture->GetPixels(&px, &w, &h, &stride)) || !px || w <= 0 || h <= 0) return {};
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        std::memcpy(img.scanLine(y), reinterpret_cast<const char*>(px) + static_cast<ptrdiff_t>(y) * stride,
                    static_cast<size_t>(w) * 4);
    return img;
}

QPoint HotspotOf(IPicture* picture)
{
    int32_t x = 0, y = 0;
    // With no picture, the point is (0, 0).
    if (picture) picture->GetHotspot(&x, &y);
    return QPoint(x, y);
}

ComPtr<IFont> MakeFont(const QFont& font)
{
    double pts = font.pointSizeF();
    // A font set in pixels reports no point size; pixels are converted at 96 per inch, so 12 px
    // gives 9 pt.
    if (pts <= 0) pts = font.pixelSize() * 72.0 / 96.0;
    // A font with neither a point nor a pixel size falls back to 9 points.
    auto* f = new HostFont(font.family().toStdU16String(), pts > 0 ? pts : 9);
    f->put_Weight(static_cast<int16_t>(font.weight()));
    f->put_Italic(font.italic() ? VARIANT_TRUE : VARIANT_FALSE);
    f->put_Underline(font.underline() ? VARIANT_TRUE : VARIANT_FALSE);
    f->put_Strikethrough(font.strikeOut() ? VARIANT_TRUE : VARIANT_FALSE);
    return ComPtr<IFont>::Adopt(f);
}

QFont FontOf(IFont* font)
{
    QFont q;
    if (!font) return q;
    const FontAttributes a = FontAttributes::Of(font);
    q.setFamily(QString::fromStdU16String(a.name));
    if (a.size > 0) q.setPointSizeF(a.size);
    // The weight is clamped into 1–1000, so a stored 0 becomes 1.
    q.setWeight(static_cast<QFont::Weight>(std::clamp<int>(a.weight, 1, 1000)));
    q.setItalic(a.italic != 0);
    q.setUnderline(a.underline != 0);
    q.setStrikeOut(a.strike != 0);
    return q;
}

}  // namespace vhost
