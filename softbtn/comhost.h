// The program's side of the control library: creating controls by CLSID or
// ProgID through the per-user class store (the library is loaded with
// dlopen, never linked), registering and unregistering a library, reading
// its version block, and the Qt forms of pictures and fonts.
#pragma once

#include "softbtn/vantrellis_abi.h"
#include "softbtn/vantrellis_util.h"

#include <QFont>
#include <QImage>
#include <QMap>
#include <QPoint>
#include <QString>

namespace vhost {

using vabi::HRESULT;

// The library file's version block (its ELF note).
struct VersionBlock {
    bool found = false;          // the file carries a version block
    bool selfRegister = false;   // it carries the "OLESelfRegister" marker
    QMap<QString, QString> values;  // FileVersion, ProductVersion, ...
};
VersionBlock ReadVersionBlock(const QString& libraryPath);

// The CLSID named by a ProgID or by its braced text form, through the class store.
HRESULT ClsidFromText(const QString& classText, vabi::CLSID* clsid);
// The class object of a registered class; loads its library on first use.
HRESULT GetClassObject(const vabi::CLSID& clsid, const vabi::IID& iid, void** out);
// A new instance of a class named by ProgID or "{CLSID}".
HRESULT CreateInstance(const QString& classText, const vabi::IID& iid, void** out);

// Loads a library (kept for the life of the process; the same path is loaded
// once). Null with *error set when it cannot be loaded.
void* LoadLibrary(const QString& path, QString* error = nullptr);

// Runs the library's own registration or unregistration. The library must
// carry the self-registration marker. *message receives a line for the user.
HRESULT RegisterServer(const QString& libraryPath, QString* message = nullptr);
HRESULT UnregisterServer(const QString& libraryPath, QString* message = nullptr);

// The control library the program ships with, libVantrellis.so among its
// private libraries (platform::PrivateLibraryPaths: found from the
// program's own file); "" when it is not there.
QString DefaultLibraryPath();
// Registers the SoftBtn class from DefaultLibraryPath() unless the class
// store names that very library for it. When the store cannot be saved (or
// read), the class is kept for the rest of this run (and standard error
// says so, once); without the library, this run makes no SoftBtn from any
// other. True when the class can be created.
bool EnsureSoftBtnRegistered(QString* message = nullptr);

// A readable text for a result code ("0x80040154 (class not registered)").
QString ResultText(HRESULT hr);

// ---- pictures and fonts as the interface carries them
using HostPicture = vabi::PictureObject<>;
using HostFont = vabi::FontObject<>;

// A picture of an image (no picture for a null image). The hotspot matters
// when the picture serves as a mouse pointer; (-1, -1) means its centre.
vabi::ComPtr<vabi::IPicture> MakePicture(const QImage& image, QPoint hotspot = QPoint(-1, -1));
// The picture's pixels; a null image for none.
QImage ImageOf(vabi::IPicture* picture);
QPoint HotspotOf(vabi::IPicture* picture);
vabi::ComPtr<vabi::IFont> MakeFont(const QFont& font);
QFont FontOf(vabi::IFont* font);

inline QString ToQString(const std::u16string& s) { return QString::fromStdU16String(s); }
inline std::u16string ToU16(const QString& s) { return s.toStdU16String(); }

}  // namespace vhost
