// The library file and its registration: exports, dependencies, version
// block, the class store round trip, creation by ProgID and CLSID, the class
// object and the unload check, and the type information.
#include "tests/softbtn/softbtn_testutil.h"
#include "tests/support/testenv.h"

#include "softbtn/classstore.h"
#include "softbtn/comhost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <algorithm>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace vabi;
using namespace vabi::vantrellis;
using namespace sbt;

namespace {

// Merging stderr into the output puts the tool's error text into the failure messages. A crash
// reports -1, so it cannot pass as exit code 0.
QString RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(30000);
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAll());
}

// Converts a null-terminated char16_t name to UTF-8 so that it can be compared with the plain
// string literals below.
std::string Utf8(const char16_t* s) { return QString::fromStdU16String(FromText(s)).toStdString(); }
// Converts and then frees the BSTR, so expressions such as the four-part concatenation of
// parameter names leak nothing.
std::string Take(BSTR b)
{
    const std::string s = QString::fromStdU16String(FromBstr(b)).toStdString();
    SysFreeString(b);
    return s;
}

// Loads the library through the host's loader and looks up one export by name. The result is null
// if either the load or the lookup fails.
template <class F>
F Entry(const char* name)
{
    void* h = vhost::LoadLibrary(LibraryPath());
    return h ? reinterpret_cast<F>(dlsym(h, name)) : nullptr;
}

}  // namespace

TEST(VantrellisLibrary, ExportsExactlyTheFourEntryPoints)
{
    int rc = -1;
    // nm -D --defined-only lists the dynamic symbols that the library defines; the last field of
    // each line is the name.
    const QString out = RunTool(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), LibraryPath()}, &rc);
    ASSERT_EQ(rc, 0) << out.toStdString();
    QSet<QString> names;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) names << line.split(u' ', Qt::SkipEmptyParts).last();
    // Set equality, so an extra export fails the test just as a missing one does.
    EXPECT_EQ(names, (QSet<QString>{"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject", "DllCanUnloadNow"}))
        << out.toStdString();
}

TEST(VantrellisLibrary, LinksOnlyQtWidgetsAndNothingOfTheProgram)
{
    int rc = -1;
    // Each NEEDED line of readelf -d names a library inside square brackets.
    const QString dyn = RunTool(QStringLiteral("readelf"), {QStringLiteral("-d"), LibraryPath()}, &rc);
    ASSERT_EQ(rc, 0);
    QStringList needed;
    for (const QString& line : dyn.split(u'\n'))
        if (line.contains(QLatin1String("(NEEDED)"))) needed << line.section(u'[', 1).section(u']', 0, 0);
    EXPECT_TRUE(needed.contains(QStringLiteral("libQt6Widgets.so.6"))) << needed.join(u' ').toStdString();
    // Qt Widgets with what it brings along (Qt Gui's OpenGL libraries), the C++
    // runtime, and the sanitizer runtimes of a checked build.
    const QStringList allowed{"libQt6Widgets", "libQt6Gui", "libQt6Core", "libOpenGL", "libGLX", "libGL", "libEGL",
                              "libstdc++", "libm", "libgcc_s", "libc", "ld-linux", "libasan", "libubsan"};
    for (const QString& n : needed) {
        // The prefix must be followed by '.' or '-', so "libc" accepts libc.so.6 but not
        // libcrypto.so, and "libGL" does not accept libGLU.
        const bool ok = std::any_of(allowed.begin(), allowed.end(), [&](const QString& a) { return n.startsWith(a + u'.') || n.startsWith(a + u'-'); });
        EXPECT_TRUE(ok) << "unexpected dependency " << n.toStdString();
    }
    // No code of the program is built into it.
    const QString syms = RunTool(QStringLiteral("nm"), {QStringLiteral("-C"), LibraryPath()}, &rc);
    for (const char* ns : {"platform::", "core::", "vhost::", "CReal"})
        EXPECT_FALSE(syms.contains(QLatin1String(ns))) << ns;
}

TEST(VantrellisLibrary, CarriesItsVersionBlockAsAnElfNote)
{
    const vhost::VersionBlock vb = vhost::ReadVersionBlock(LibraryPath());
    ASSERT_TRUE(vb.found);
    EXPECT_TRUE(vb.selfRegister);
    EXPECT_EQ(vb.values.value("FileVersion"), "2.0.0.36");
    EXPECT_EQ(vb.values.value("ProductVersion"), "2.0.0.36");
    int rc = -1;
    const QString notes = RunTool(QStringLiteral("readelf"), {QStringLiteral("-n"), LibraryPath()}, &rc);
    EXPECT_TRUE(notes.contains(QLatin1String("Vantrellis"))) << notes.toStdString();
    // A file without the marker is no self-registering library.
    EXPECT_FALSE(vhost::ReadVersionBlock(RegToolPath()).selfRegister);
    // A missing file yields found = false rather than an error.
    EXPECT_FALSE(vhost::ReadVersionBlock(QStringLiteral("/nonexistent.so")).found);
}

class VantrellisRegistration : public ::testing::Test {
protected:
    // Every test starts with a fresh home, so the class store starts out without the control's
    // entries.
    void SetUp() override { testenv::FreshHome(); }
    // Returns the raw bytes of the store file, so that tests can demand byte-for-byte equality
    // before and after.
    static QByteArray Store() { return testenv::ReadFile(QString::fromStdString(classstore::StorePath())); }
};

TEST_F(VantrellisRegistration, ToolRegistersAndUnregistersExactlyItsEntries)
{
    // Someone else's entries, including a ProgID that merely starts like ours.
    classstore::Hive other;
    other.SetDefault("CLSID\\{11111111-2222-3333-4444-555555555555}", "Other");
    other.SetDefault("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32", "/opt/other.so");
    other.SetDefault("Vantrellis.SoftBtnPlus\\CLSID", "{11111111-2222-3333-4444-555555555555}");
    other.SetDefault("TypeLib\\{54E68D3C-AFB3-11D5-9CB3-FD6FFC6ED400}\\9.9", "an older library");
    ASSERT_TRUE(other.Save(classstore::StorePath()));
    // The snapshot lets the test require that unregistering restores the store exactly, foreign
    // entries included.
    const QByteArray before = Store();

    int rc = -1;
    QString out = RunTool(RegToolPath(), {QStringLiteral("register"), LibraryPath()}, &rc);
    ASSERT_EQ(rc, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("succeeded"))) << out.toStdString();

    classstore::Hive h;
    ASSERT_TRUE(h.Load(classstore::StorePath()));
    const std::string clsid = "CLSID\\{54E68D3E-AFB3-11D5-9CB3-FD6FFC6ED400}";
    // The store records the canonical path, with symlinks resolved, and not the path as passed to
    // the tool.
    const std::string canonical = QFileInfo(LibraryPath()).canonicalFilePath().toStdString();
    ASSERT_NE(h.Get(clsid + "\\InprocServer32"), nullptr);
    EXPECT_EQ(*h.Get(clsid + "\\InprocServer32"), canonical);
    EXPECT_EQ(*h.Get(clsid + "\\ProgID"), "Vantrellis.SoftBtn");
    EXPECT_TRUE(h.HasKey(clsid + "\\Control"));
    EXPECT_EQ(*h.Get(clsid + "\\TypeLib"), "{54E68D3C-AFB3-11D5-9CB3-FD6FFC6ED400}");
    EXPECT_EQ(*h.Get("vantrellis.softbtn\\clsid"), "{54E68D3E-AFB3-11D5-9CB3-FD6FFC6ED400}");  // letter case does not matter
    EXPECT_EQ(*h.Get("TypeLib\\{54E68D3C-AFB3-11D5-9CB3-FD6FFC6ED400}\\1.0\\409\\linux"), canonical);
    EXPECT_EQ(*h.Get("Interface\\{1E7FC4E0-AFBC-11D5-9CB3-FD6FFC6ED400}"), "__SoftBtn");
    // Registration left the foreign class's entry as it was.
    EXPECT_EQ(*h.Get("CLSID\\{11111111-2222-3333-4444-555555555555}\\InprocServer32"), "/opt/other.so");

    // Creatable by ProgID and by CLSID.
    for (const QString& name : {QStringLiteral("Vantrellis.SoftBtn"), QStringLiteral("{54e68d3e-afb3-11d5-9cb3-fd6ffc6ed400}")}) {
        ComPtr<IDispatch> d;
        EXPECT_EQ(vhost::CreateInstance(name, IID_IDispatch, d.putVoid()), S_OK) << name.toStdString();
        EXPECT_TRUE(d);
    }

    // A second registration changes nothing.
    const QByteArray registered = Store();
    out = RunTool(RegToolPath(), {QStringLiteral("register"), LibraryPath()}, &rc);
    ASSERT_EQ(rc, 0) << out.toStdString();
    EXPECT_EQ(Store(), registered);

    out = RunTool(RegToolPath(), {QStringLiteral("unregister"), LibraryPath()}, &rc);
    ASSERT_EQ(rc, 0) << out.toStdString();
    // Byte equality with the earlier snapshot shows that the look-alike ProgID and the other
    // TypeLib version survived the unregistration.
    EXPECT_EQ(Store(), before);
    ComPtr<IDispatch> d;
    EXPECT_EQ(vhost::CreateInstance(QStringLiteral("Vantrellis.SoftBtn"), IID_IDispatch, d.putVoid()), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(vhost::CreateInstance(QStringLiteral("{54E68D3E-AFB3-11D5-9CB3-FD6FFC6ED400}"), IID_IDispatch, d.putVoid()),
              REGDB_E_CLASSNOTREG);

    // Unregistering what is not there is no failure.
    out = RunTool(RegToolPath(), {QStringLiteral("unregister"), LibraryPath()}, &rc);
    EXPECT_EQ(rc, 0) << out.toStdString();
    EXPECT_EQ(Store(), before);
}

TEST_F(VantrellisRegistration, ToolRefusesBadInput)
{
    int rc = -1;
    RunTool(RegToolPath(), {}, &rc);
    // Exit code 2 marks a usage error: no arguments at all, or an unknown verb.
    EXPECT_EQ(rc, 2);
    RunTool(RegToolPath(), {QStringLiteral("install"), LibraryPath()}, &rc);
    EXPECT_EQ(rc, 2);
    QString out = RunTool(RegToolPath(), {QStringLiteral("register"), QStringLiteral("/nonexistent/libVantrellis.so")}, &rc);
    // Exit code 1 marks a library that cannot be registered, here because the file does not exist.
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(out.contains(QLatin1String("no such library"))) << out.toStdString();
    // The tool's own file carries no self-registration marker, and the message names the missing
    // OLESelfRegister.
    out = RunTool(RegToolPath(), {QStringLiteral("register"), RegToolPath()}, &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_TRUE(out.contains(QLatin1String("OLESelfRegister"))) << out.toStdString();
    // None of the refused runs wrote anything to the store.
    EXPECT_TRUE(Store().isEmpty());
    // Without a path the tool takes the library the program ships with.
    out = RunTool(RegToolPath(), {QStringLiteral("register")}, &rc);
    EXPECT_EQ(rc, 0) << out.toStdString();
    CLSID c{};
    // After the default registration, the ProgID resolves to the control's class id.
    EXPECT_EQ(vhost::ClsidFromText(QStringLiteral("Vantrellis.SoftBtn"), &c), S_OK);
    EXPECT_EQ(c, CLSID_SoftBtn);
}

TEST_F(VantrellisRegistration, CreationReportsAMissingLibrary)
{
    ASSERT_EQ(vhost::RegisterServer(LibraryPath()), S_OK);
    classstore::Hive h;
    ASSERT_TRUE(h.Load(classstore::StorePath()));
    // Points the server entry at a file that does not exist, while the ProgID and class entries
    // stay valid.
    h.SetDefault("CLSID\\{54E68D3E-AFB3-11D5-9CB3-FD6FFC6ED400}\\InprocServer32", "/nonexistent/libVantrellis.so");
    ASSERT_TRUE(h.Save(classstore::StorePath()));
    ComPtr<IUnknown> u;
    // Each cause gets its own code: a registered class with a missing library, an unknown ProgID,
    // and text in braces that is no valid GUID.
    EXPECT_EQ(vhost::CreateInstance(QStringLiteral("Vantrellis.SoftBtn"), IID_IUnknown, u.putVoid()), CO_E_DLLNOTFOUND);
    EXPECT_EQ(vhost::CreateInstance(QStringLiteral("No.Such.Class"), IID_IUnknown, u.putVoid()), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(vhost::CreateInstance(QStringLiteral("{not a guid}"), IID_IUnknown, u.putVoid()), CO_E_CLASSSTRING);
    // The program repairs a stale entry from the library it ships with.
    QString message;
    EXPECT_TRUE(vhost::EnsureSoftBtnRegistered(&message)) << message.toStdString();
    EXPECT_EQ(vhost::CreateInstance(QStringLiteral("Vantrellis.SoftBtn"), IID_IUnknown, u.putVoid()), S_OK);
}

// Lookups keep the store they read while its file stays as it was; any
// change -- a new file renamed into place, or the same file written over in
// place with the same length -- is seen by the next lookup.
TEST_F(VantrellisRegistration, LookupsSeeEveryChangeOfTheStore)
{
    const std::string store = classstore::StorePath();
    // The store as it stands after a start long ago.
    auto age = [&] {
        // Sets both the access and the modification time an hour back. The in-place write below
        // then necessarily changes the modification time, even when it falls in the same clock
        // tick as the save.
        const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, store.c_str(), old, 0), 0);
    };
    auto create = [] {
        ComPtr<IUnknown> u;
        return vhost::CreateInstance(QStringLiteral("Vantrellis.SoftBtn"), IID_IUnknown, u.putVoid());
    };
    ASSERT_EQ(vhost::RegisterServer(LibraryPath()), S_OK);
    age();
    // Two lookups on an unchanged file; both must succeed from the store that was read.
    EXPECT_EQ(create(), S_OK);
    EXPECT_EQ(create(), S_OK);
    // Replaced: the unregistration saves a new store.
    ASSERT_EQ(vhost::UnregisterServer(LibraryPath()), S_OK);
    // The unregistration saved a new store file, and the very next lookup sees it.
    EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
    ASSERT_EQ(vhost::RegisterServer(LibraryPath()), S_OK);
    age();
    EXPECT_EQ(create(), S_OK);
    // Written over in place, every byte but the library's name as it was.
    QByteArray text = Store();
    const QByteArray lib = QFileInfo(LibraryPath()).fileName().toUtf8();
    const qsizetype at = text.indexOf(lib);
    ASSERT_GE(at, 0);
    // Changes one byte of the library's file name, to 'x', or to 'y' if it already is 'x', so the
    // byte always changes and the length stays the same.
    text[at] = text[at] == 'x' ? 'y' : 'x';
    {
        QFile f(QString::fromStdString(store));
        // ReadWrite does not truncate, so the file is written over in place and its size is
        // unchanged.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(text), text.size());
    }
    // The stored path now names a library that does not exist, which only a fresh read of the
    // store can reveal.
    EXPECT_EQ(create(), CO_E_DLLNOTFOUND);
}

TEST_F(VantrellisRegistration, ClassObjectAndUnloadCheck)
{
    auto getClassObject = Entry<PFN_DllGetClassObject>("DllGetClassObject");
    auto canUnload = Entry<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    ASSERT_TRUE(getClassObject && canUnload);
    // Before any object is handed out, nothing holds the library.
    EXPECT_EQ(canUnload(), S_OK) << "objects of the library are still alive";

    ComPtr<IClassFactory> cf;
    const GUID other{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
    // An unknown class id is refused, and the out pointer is left null.
    EXPECT_EQ(getClassObject(&other, &IID_IClassFactory, cf.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_FALSE(cf);
    ASSERT_EQ(getClassObject(&CLSID_SoftBtn, &IID_IClassFactory, cf.putVoid()), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);  // the class object itself is in use

    ComPtr<IUnknown> outer;
    ComPtr<IDispatch> d;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IDispatch, d.putVoid()), S_OK);
    // Passing a controlling outer object asks for aggregation, which the factory refuses.
    EXPECT_EQ(cf->CreateInstance(d.get(), IID_IDispatch, outer.putVoid()), CLASS_E_NOAGGREGATION);
    ComPtr<IUnknown> none;
    // The instance is not its own class factory.
    EXPECT_EQ(d->QueryInterface(IID_IClassFactory, none.putVoid()), E_NOINTERFACE);
    cf.reset();
    EXPECT_EQ(canUnload(), S_FALSE);  // a live instance

    // Objects handed out by the instance keep the library in use too.
    Variant font;
    DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
    // The Font property hands out a separate object, and GetTypeInfo another. Each must keep the
    // library loaded until it is released.
    ASSERT_EQ(d->Invoke(DISPID_Font, DISPATCH_PROPERTYGET, &noArgs, font.receive()), S_OK);
    ComPtr<ITypeInfo> ti;
    ASSERT_EQ(d->GetTypeInfo(ti.put()), S_OK);
    d.reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    font = Variant();
    EXPECT_EQ(canUnload(), S_FALSE);
    ti.reset();
    // Only once the last handed-out object is released does the library report that it can unload.
    EXPECT_EQ(canUnload(), S_OK);

    // A lock holds the library without any object.
    ASSERT_EQ(getClassObject(&CLSID_SoftBtn, &IID_IClassFactory, cf.putVoid()), S_OK);
    // A lock counts on its own: it keeps the library in use even after the factory that took it
    // has been released.
    cf->LockServer(true);
    cf.reset();
    EXPECT_EQ(canUnload(), S_FALSE);
    ASSERT_EQ(getClassObject(&CLSID_SoftBtn, &IID_IClassFactory, cf.putVoid()), S_OK);
    cf->LockServer(false);
    cf->LockServer(false);  // more unlocks than locks do not go below zero
    cf.reset();
    EXPECT_EQ(canUnload(), S_OK);

    // A control on a site is an instance as well.
    ASSERT_EQ(vhost::RegisterServer(LibraryPath()), S_OK);
    {
        QWidget form;
        auto* site = new vhost::SoftBtnSite(&form);
        // CreateNew goes through the store, which is why the server was registered just above.
        ASSERT_TRUE(site->CreateNew(QStringLiteral("Vantrellis.SoftBtn"))) << site->LastError().toStdString();
        EXPECT_EQ(canUnload(), S_FALSE);
    }
    // Leaving the scope destroys the form, and with it the site and its control.
    EXPECT_EQ(canUnload(), S_OK);
}

// Each object the library hands out answers the ids of its interfaces, each
// time as the same object, and refuses every other id without taking a
// reference.
TEST_F(VantrellisRegistration, ObjectsAnswerTheirOwnInterfacesOnly)
{
    ASSERT_EQ(vhost::RegisterServer(LibraryPath()), S_OK);
    auto canUnload = Entry<PFN_DllCanUnloadNow>("DllCanUnloadNow");
    ASSERT_TRUE(canUnload);
    {
        ComPtr<IUnknown> control;
        ASSERT_EQ(vhost::CreateInstance(QStringLiteral("Vantrellis.SoftBtn"), IID_IUnknown, control.putVoid()), S_OK);
        ComPtr<IClassFactory> factory;
        ASSERT_EQ(vhost::GetClassObject(CLSID_SoftBtn, IID_IClassFactory, factory.putVoid()), S_OK);
        ComPtr<IConnectionPoint> events;
        // Gathers one object of each kind the library hands out: control, factory, connection
        // point, type description, type library and font.
        auto points = control.query<IConnectionPointContainer>(IID_IConnectionPointContainer);
        ASSERT_TRUE(points);
        ASSERT_EQ(points->FindConnectionPoint(DIID___SoftBtn, events.put()), S_OK);
        auto dispatch = control.query<IDispatch>(IID_IDispatch);
        ASSERT_TRUE(dispatch);
        ComPtr<ITypeInfo> typeInfo;
        ASSERT_EQ(dispatch->GetTypeInfo(typeInfo.put()), S_OK);
        ComPtr<ITypeLib> typeLib;
        ASSERT_EQ(typeInfo->GetContainingTypeLib(typeLib.put(), nullptr), S_OK);
        Variant font;
        DISPPARAMS noArgs{nullptr, nullptr, 0, 0};
        ASSERT_EQ(dispatch->Invoke(DISPID_Font, DISPATCH_PROPERTYGET, &noArgs, font.receive()), S_OK);
        ASSERT_TRUE(font.object());

        struct Case {
            const char* what;
            IUnknown* object;
            std::vector<IID> answers;  // besides IUnknown
        };
        const Case cases[] = {
            {"control", control.get(),
             {IID_IDispatch, IID__SoftBtn, IID_IConnectionPointContainer, IID_IPersistPropertyBag, IID_IOleObject,
              IID_IOleInPlaceObject, IID_IProvideClassInfo}},
            {"class object", factory.get(), {IID_IClassFactory}},
            {"event connection point", events.get(), {IID_IConnectionPoint}},
            {"type description", typeInfo.get(), {IID_ITypeInfo}},
            {"type library", typeLib.get(), {IID_ITypeLib}},
            {"font", font.object(), {IID_IFont}},
        };
        // An id that no object answers, to check the refusal path against a completely foreign id.
        const IID strange{0x0BADF00D, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};
        // Every object is asked for every id in this list, so each one is also tested against the
        // interfaces of all the others.
        const IID asked[] = {IID_IUnknown, IID_IClassFactory, IID_IDispatch, IID_ITypeInfo, IID_ITypeLib,
                             IID_IProvideClassInfo, IID_IConnectionPoint, IID_IConnectionPointContainer,
                             IID_IPropertyNotifySink, IID_IPropertyBag, IID_IPersistPropertyBag, IID_IOleClientSite,
                             IID_IOleInPlaceSite, IID_IOleObject, IID_IOleInPlaceObject, IID_IFont, IID_IPicture,
                             IID__SoftBtn, DIID___SoftBtn, strange};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ComPtr<IUnknown> self;
            ASSERT_EQ(c.object->QueryInterface(IID_IUnknown, self.putVoid()), S_OK);
            // A null out pointer must be rejected with E_POINTER.
            EXPECT_EQ(c.object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
            for (const IID& iid : asked) {
                const bool answers =
                    iid == IID_IUnknown || std::find(c.answers.begin(), c.answers.end(), iid) != c.answers.end();
                // The pointer is preset to non-null so that the test can prove a refusal writes
                // null.
                void* out = c.object;  // anything but null
                EXPECT_EQ(c.object->QueryInterface(iid, &out), answers ? S_OK : E_NOINTERFACE) << GuidToString(iid);
                if (!answers) {
                    EXPECT_EQ(out, nullptr) << GuidToString(iid);
                    continue;
                }
                // Every interface begins with IUnknown's three methods.
                auto got = ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(out));
                // Asking any interface for IUnknown must return the same pointer, which is how a
                // caller tells that two interfaces belong to one object.
                EXPECT_EQ(got.query<IUnknown>(IID_IUnknown).get(), self.get()) << GuidToString(iid);
            }
        }
    }
    EXPECT_EQ(canUnload(), S_OK) << "a query took a reference that nobody gives back";
}

TEST_F(VantrellisRegistration, TypeInformation)
{
    ASSERT_EQ(vhost::RegisterServer(LibraryPath()), S_OK);
    ComPtr<IProvideClassInfo> pci;
    ASSERT_EQ(vhost::CreateInstance(QStringLiteral("Vantrellis.SoftBtn"), IID_IProvideClassInfo, pci.putVoid()), S_OK);
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(pci->GetClassInfo(coclass.put()), S_OK);
    TYPEATTR ta{};
    // This GetTypeAttr fills a caller-owned struct, so ta is reused for every description below.
    coclass->GetTypeAttr(&ta);
    EXPECT_EQ(ta.guid, CLSID_SoftBtn);
    EXPECT_EQ(ta.typekind, TKIND_COCLASS);
    EXPECT_EQ(ta.lcid, 0x409u);
    EXPECT_TRUE(ta.wTypeFlags & TYPEFLAG_FCONTROL);
    BSTR name = nullptr;
    coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr);
    EXPECT_EQ(Take(name), "SoftBtn");

    // The default interface and the default source interface.
    int32_t flags = 0;
    ComPtr<ITypeInfo> disp, events;
    // Implemented type 0 is the default dispatch interface; type 1 is the default source of
    // events.
    ASSERT_EQ(coclass->GetImplType(0, &flags, disp.put()), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
    ASSERT_EQ(coclass->GetImplType(1, &flags, events.put()), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    disp->GetTypeAttr(&ta);
    EXPECT_EQ(ta.guid, IID__SoftBtn);
    EXPECT_EQ(ta.typekind, TKIND_DISPATCH);

    // Properties in declaration order with ids, types and help strings.
    struct P {
        const char* name;
        DISPID id;
        const char* type;
        bool byRef;
        const char* help;
    };
    // The ids descend from 0x68030009 to 0x68030000 in declaration order, while Font keeps the
    // standard font id -512. The three properties holding objects (Picture, Font and MouseIcon)
    // are set by reference.
    const P props[] = {
        {"Picture", 0x68030009, "Picture", true, "返回/设置控件中显示的图形。"},
        {"BorderWidth", 0x68030008, "Integer", false, "返回/设置控件的边框宽度。"},
        {"Style", 0x68030007, "ButtonStyle", false, ""},
        {"Value", 0x68030006, "Boolean", false, ""},
        {"BackColor", 0x68030005, "OLE_COLOR", false, "返回/设置对象中文本和图形的背景色。"},
        {"Font", -512, "Font", true, "返回一个 Font 对象。"},
        {"ForeColor", 0x68030004, "OLE_COLOR", false, "返回/设置对象中文本和图形的前景色。"},
        {"MouseIcon", 0x68030003, "Picture", true, "设置一个自定义鼠标图标。"},
        {"MousePointer", 0x68030002, "e_MousePointer", false, "返回/设置当鼠标经过对象某一部分时鼠标的指针类型。"},
        {"Caption", 0x68030001, "String", false, ""},
        {"Font3D", 0x68030000, "e_Font3D", false, ""},
    };
    disp->GetTypeAttr(&ta);
    ASSERT_EQ(ta.cMembers, std::size(props));
    for (uint16_t i = 0; i < std::size(props); ++i) {
        MEMBERDESC m{};
        ASSERT_EQ(disp->GetMemberDesc(i, &m), S_OK);
        EXPECT_EQ(Utf8(m.name), props[i].name);
        EXPECT_EQ(m.memid, props[i].id) << props[i].name;
        EXPECT_EQ(Utf8(m.typeName), props[i].type) << props[i].name;
        // Each property can be read, and written either by value or by reference, never both.
        EXPECT_EQ(m.invkind, DISPATCH_PROPERTYGET | (props[i].byRef ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT));
        EXPECT_EQ(Utf8(m.helpString), props[i].help) << props[i].name;
        // Frees the strings that GetMemberDesc allocated for this member.
        ClearMemberDesc(&m);
    }

    // Events in declaration order; the host relies on the positions.
    struct E {
        const char* name;
        DISPID id;
        int params;
        const char* help;
    };
    // The event ids run from 1 to 6 in declaration order.
    const E evs[] = {{"MouseExit", 1, 4, ""},
                     {"MouseUp", 2, 4, "当用户在拥有焦点的对象上释放鼠标发生。"},
                     {"MouseMove", 3, 4, "当用户移动鼠标时发生。"},
                     {"MouseDown", 4, 4, "当用户在拥有焦点的对象上按下鼠标按钮时发生。"},
                     {"Click", 5, 0, ""},
                     {"ValueChanged", 6, 1, ""}};
    events->GetTypeAttr(&ta);
    EXPECT_EQ(ta.guid, DIID___SoftBtn);
    ASSERT_EQ(ta.cMembers, std::size(evs));
    for (uint16_t i = 0; i < std::size(evs); ++i) {
        MEMBERDESC m{};
        ASSERT_EQ(events->GetMemberDesc(i, &m), S_OK);
        EXPECT_EQ(Utf8(m.name), evs[i].name);
        EXPECT_EQ(m.memid, evs[i].id);
        EXPECT_EQ(m.cParams, evs[i].params);
        EXPECT_EQ(Utf8(m.helpString), evs[i].help);
        ClearMemberDesc(&m);
    }
    BSTR pn[4] = {};
    uint16_t count = 0;
    // Member 2 is MouseMove; its four parameter names must concatenate exactly to "ButtonShiftXY".
    events->GetParamNames(2, pn, 4, &count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(Take(pn[0]) + Take(pn[1]) + Take(pn[2]) + Take(pn[3]), "ButtonShiftXY");
    // Member 5 is ValueChanged, whose single parameter is named CurrentValue.
    events->GetParamNames(5, pn, 4, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(Take(pn[0]), "CurrentValue");

    // The library: identity, locale and its seven type descriptions.
    ComPtr<ITypeLib> lib;
    uint32_t index = 99;
    ASSERT_EQ(coclass->GetContainingTypeLib(lib.put(), &index), S_OK);
    TLIBATTR la{};
    lib->GetLibAttr(&la);
    EXPECT_EQ(la.guid, LIBID_Vantrellis);
    EXPECT_EQ(la.lcid, 0x409u);
    // There are seven descriptions in all: four enums, the dispatch interface, the event interface
    // and the coclass.
    ASSERT_EQ(lib->GetTypeInfoCount(), 7u);
    // Index -1 asks for the library's own name, not that of one of its descriptions.
    lib->GetDocumentation(-1, &name, nullptr);
    EXPECT_EQ(Take(name), "Vantrellis");

    struct En {
        GUID guid;
        const char* name;
        std::vector<std::pair<std::string, int>> members;
    };
    // Each enum is looked up by its GUID, and its members are checked in order, by name and value.
    const En enums[] = {{GUID_ButtonState, "ButtonState", {{"UP", 0}, {"Down", 1}, {"Flat", 2}}},
                        {GUID_ButtonStyle, "ButtonStyle", {{"命令按钮", 1}, {"切换按钮", 2}}},
                        {GUID_e_MousePointer, "e_MousePointer", {{"标准", 0}, {"自定义", 99}}},
                        {GUID_e_Font3D, "e_Font3D", {{"无", 0}, {"凸起", 1}, {"嵌入", 2}}}};
    for (const En& en : enums) {
        ComPtr<ITypeInfo> t;
        ASSERT_EQ(lib->GetTypeInfoOfGuid(en.guid, t.put()), S_OK) << en.name;
        t->GetTypeAttr(&ta);
        EXPECT_EQ(ta.typekind, TKIND_ENUM);
        t->GetDocumentation(MEMBERID_NIL, &name, nullptr);
        EXPECT_EQ(Take(name), en.name);
        ASSERT_EQ(ta.cMembers, en.members.size());
        for (uint16_t i = 0; i < en.members.size(); ++i) {
            MEMBERDESC m{};
            t->GetMemberDesc(i, &m);
            EXPECT_EQ(Utf8(m.name), en.members[i].first);
            EXPECT_EQ(m.constValue, en.members[i].second);
            ClearMemberDesc(&m);
        }
    }
    // The counts add up to 7, so every description is one of the three kinds.
    int kinds[6] = {};
    for (uint32_t i = 0; i < 7; ++i) {
        ComPtr<ITypeInfo> t;
        lib->GetTypeInfo(i, t.put());
        t->GetTypeAttr(&ta);
        ++kinds[ta.typekind];
    }
    EXPECT_EQ(kinds[TKIND_ENUM], 4);
    EXPECT_EQ(kinds[TKIND_DISPATCH], 2);
    EXPECT_EQ(kinds[TKIND_COCLASS], 1);

    // Names resolve to dispatch ids through the control as well.
    auto d = ComPtr<IUnknown>::Ref(pci.get()).query<IDispatch>(IID_IDispatch);
    DISPID id = 0;
    // The lower-case "value" still resolves, so name lookup ignores letter case.
    EXPECT_EQ(d->GetIDOfName(u"value", &id), S_OK);
    EXPECT_EQ(id, DISPID_Value);
    EXPECT_EQ(d->GetIDOfName(u"NoSuchThing", &id), DISP_E_UNKNOWNNAME);
}
