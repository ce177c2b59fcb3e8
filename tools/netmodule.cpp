#include "tools/netmodule.h"
#include "platform/sharedlibrary.h"

#include <QFile>
#include <QFileInfo>

namespace tools {

namespace {
struct Loaded {
    NetModule* module = nullptr;
    QString error;
};

Loaded load()
{
    Loaded out;
    // Only beside the program itself (platform::PrivateLibraryPaths).
    const QStringList paths = platform::PrivateLibraryPaths(QString::fromLatin1(NetModuleFile));
    QString reason = QStringLiteral("not found: ") + paths.join(QStringLiteral(", "));
    void* library = nullptr;
    for (const QString& path : paths) {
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
