#include "app/startup.h"
#include "mainwindow/real.h"
#include "platform/settings.h"

#include <QApplication>

namespace app {

void ChooseDisplayPlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

int RunProgram(int argc, char** argv)
{
    ChooseDisplayPlatform();
    QApplication a(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvella"));
    QApplication::setApplicationDisplayName(platform::ProgramTitle());
    QApplication::setQuitOnLastWindowClosed(true);

    CReal& w = real();
    w.show();
    return QApplication::exec();
}

} // namespace app
