#include "tools/netmodule.h"
#include "platform/sharedlibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace tools {

namespace {
// Where the module is looked for: in the installed layout beside the
// program (<bin>/../lib/quorvella, or the library folder the installation
// was configured with; the build tree mirrors it for the program it
// builds), then in the build tree itself, for the test and
// benchmark programs that live in other folders.
QStringList moduleCandidates()
{
    const QString file = QString::fromLatin1(NetModuleFile);
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QStringList out;
    if (!exe.isEmpty()) {
        const QString bin = QFileInfo(exe).absolutePath();
#ifdef QUORVELLA_NET_MODULE_FROM_BIN
        // Where the installation put it (lib/<arch>/quorvella on some systems).
        out << bin + QStringLiteral("/" QUORVELLA_NET_MODULE_FROM_BIN "/") + file;
#endif
        out << bin + QStringLiteral("/../lib/quorvella/") + file;
    }
    for (QString& path : out) path = QDir::cleanPath(path);
    out.removeDuplicates();
#ifdef QUORVELLA_NET_MODULE_DIR
    out << QStringLiteral(QUORVELLA_NET_MODULE_DIR "/") + file;
#endif
    return out;
}

struct Loaded {
    NetModule* module = nullptr;
    QString error;
};

Loaded load()
{
    Loaded out;
    QString reason = QStringLiteral("not found");
    void* library = nullptr;
    for (const QString& path : moduleCandidates()) {
        library = platform::OpenSharedLibrary(QFile::encodeName(path).constData(), &reason);
        // A module that is there but cannot be loaded is not passed over
        // for another one: that one might be of another build.
        if (library || QFileInfo::exists(path)) break;
    }
    if (library) {
        auto entry = reinterpret_cast<NetModuleEntry>(platform::SharedLibraryFunction(library, QUORVELLA_NET_ENTRY, &reason));
        if (entry) {
            out.module = entry(NetModuleVersion);
            if (!out.module) reason = QStringLiteral("the module is of another version");
        }
    }
    if (!out.module) {
        out.error = QStringLiteral("无法载入网络模块 %1：%2").arg(QString::fromLatin1(NetModuleFile), reason);
        qWarning("%s", qPrintable(out.error));
    }
    return out;
}
} // namespace

NetModule* LoadNetModule(QString* error)
{
    static const Loaded loaded = load();
    if (!loaded.module && error) *error = loaded.error;
    return loaded.module;
}

} // namespace tools
