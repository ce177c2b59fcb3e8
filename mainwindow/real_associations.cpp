// The program as the handler of its main media file types and stream
// protocols: its own file class and the extension and protocol keys in the
// registry store, and the same registration on the desktop (desktop entry,
// default applications, MIME types).
#include "core/errorbox.h"
#include "core/fileroutines.h"
#include "mainwindow/real.h"
#include "platform/desktopintegration.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/vbdialogs.h"
#include "softbtn/comhost.h"

using namespace platform;

namespace {

const char* const kExtensions[] = {".rm", ".mid", ".mp3", ".wav", ".ram", ".mpeg", ".avi", ".mpg"};
const char* const kProtocols[] = {"pnm", "rtsp", "mms", "mmst", "msbd"};

const QString kOpenVerb = QStringLiteral("打开 用Quorvella(&O)");
const QString kPlayVerb = QStringLiteral("播放 用Quorvella(&P)");

// The open command: the program, quoted when its path holds a blank, and the
// place where the desktop puts the opened file or address.
QString openCommand(const QString& exe)
{
    const QString program = exe.contains(u' ') ? u'"' + exe + u'"' : exe;
    return program + QStringLiteral(" %1");
}

} // namespace

void CReal::强制文件类型和协议关联()
{
    const QString exe = ExecutablePath();
    const QString e = ExecutableName();
    const QString icon = exe + QStringLiteral(",0");
    const QString command = openCommand(exe);

    // Stored once for all of them: a store written whole two hundred times
    // held the window for seconds on a busy machine.
    const Registry::Batch batch;
    core::SetRegDefault(HKEY_CLASSES_ROOT, e, QStringLiteral("Quorvella文件"));
    core::SetRegDefault(HKEY_CLASSES_ROOT, e + QStringLiteral("\\DefaultIcon"), icon);
    core::SetRegDefault(HKEY_CLASSES_ROOT, e + QStringLiteral("\\shell\\open"), kOpenVerb);
    core::SetRegDefault(HKEY_CLASSES_ROOT, e + QStringLiteral("\\shell\\open\\command"), command);
    core::SetRegDefault(HKEY_CLASSES_ROOT, e + QStringLiteral("\\shell\\play"), kPlayVerb);
    core::SetRegDefault(HKEY_CLASSES_ROOT, e + QStringLiteral("\\shell\\play\\command"), command);

    QStringList extensions;
    for (const char* x : kExtensions) {
        extensions << QString::fromLatin1(x);
        core::SetRegDefault(HKEY_CLASSES_ROOT, extensions.last(), e);
    }
    QStringList protocols;
    for (const char* p : kProtocols) {
        const QString key = QString::fromLatin1(p);
        protocols << key;
        core::SetRegDefault(HKEY_CLASSES_ROOT, key, e);
        core::SetRegDefault(HKEY_CLASSES_ROOT, key + QStringLiteral("\\DefaultIcon"), icon);
        core::SetRegDefault(HKEY_CLASSES_ROOT, key + QStringLiteral("\\shell\\open"), kOpenVerb);
        core::SetRegDefault(HKEY_CLASSES_ROOT, key + QStringLiteral("\\shell\\open\\command"), command);
    }

    // What the desktop sees: the program opens these files and addresses.
    RegisterDesktopHandlers(exe, extensions, protocols);
}

void CReal::设置注册表Real项()
{
    const QString base = QStringLiteral("Software\\CLASSES\\Software\\Brontavel\\Quorvella\\");
    const QString d = ProgramFolder();
    const struct { const char* key; QString data; } rows[] = {
        {"Preferences\\RS_Common", d + QStringLiteral("/real/Common/")},
        {"Preferences\\RS_Plugins", d + QStringLiteral("/real/Plugins/")},
        {"Preferences\\RS_Codecs", d + QStringLiteral("/real/Codecs/")},
        {"RMACore:6.0", d + QStringLiteral("/dll/pncrt.dll")},
        {"rpmOCXDLL", d + QStringLiteral("/dll/rmoc3260.dll")},
    };
    bool failed = false;
    for (const auto& row : rows)
        if (!core::SetRegDefault(HKEY_LOCAL_MACHINE, base + QString::fromLatin1(row.key), row.data)) failed = true;
    if (failed) core::ShowError(QStringLiteral("建议彻底卸载本软件后重新安装！"), core::ErrorBox::Message(vbExclamation));
}

void CReal::注册Dll文件()
{
    // The playback engines are loaded from the system's own libraries and
    // need no registration; the control library the window's buttons come
    // from registers itself in the class store, silently, as its
    // registration tool would. Nothing is reported.
    vhost::RegisterServer(vhost::DefaultLibraryPath());
}
