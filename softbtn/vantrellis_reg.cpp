// vantrellis-reg: registers or unregisters a control library in the
// per-user class store by running the library's own entry points.
//   vantrellis-reg register   [path/to/libVantrellis.so]
//   vantrellis-reg unregister [path/to/libVantrellis.so]
// Without a path it takes the library the program ships with
// (vhost::DefaultLibraryPath, found from this tool's own folder).
#include "softbtn/classstore.h"
#include "softbtn/comhost.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // Without HOME the store goes where the password database puts the home.
    vabi::classstore::SettleHome();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool usage = args.isEmpty() || args.size() > 2 ||
                       (args[0] != QLatin1String("register") && args[0] != QLatin1String("unregister"));
    if (usage) {
        std::fprintf(stderr, "usage: vantrellis-reg register|unregister [path/to/libVantrellis.so]\n");
        return 2;
    }
    const QString path = args.size() == 2 ? args[1] : vhost::DefaultLibraryPath();
    QString message;
    const vabi::HRESULT hr = args[0] == QLatin1String("register") ? vhost::RegisterServer(path, &message)
                                                                   : vhost::UnregisterServer(path, &message);
    std::fprintf(vabi::SUCCEEDED(hr) ? stdout : stderr, "%s\n", message.toLocal8Bit().constData());
    return vabi::SUCCEEDED(hr) ? 0 : 1;
}
