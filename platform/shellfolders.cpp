/*
 * Resolves the user's desktop, documents and cache folders through Qt's standard locations and
 * XDG_CACHE_HOME, and lists which of a fixed set of browser cache folders exist under that cache
 * folder, keeping the set's order.
 */
#include "platform/shellfolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

QString DesktopFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString DocumentsFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString UserCacheFolder()
{
    const QString env = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative value is not taken, so only an absolute one replaces $HOME/.cache. Example:
    // XDG_CACHE_HOME=cache gives /home/u/.cache for HOME=/home/u.
    if (!env.isEmpty() && QDir::isAbsolutePath(env)) return QDir::cleanPath(env);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.cache"));
}

QStringList BrowserCacheFolders()
{
    static const char* const names[] = {
        "mozilla",         "chromium",  "google-chrome", "BraveSoftware", "microsoft-edge",
        "opera",           "vivaldi",   "epiphany",      "falkon",        "konqueror",
    };
    const QString base = UserCacheFolder();
    QStringList out;
    for (const char* n : names) {
        const QString p = base + u'/' + QString::fromLatin1(n);
        // Only existing folders are listed; a missing name or one that is a file is skipped.
        if (QFileInfo(p).isDir()) out << p;
    }
    return out;
}

} // namespace platform
