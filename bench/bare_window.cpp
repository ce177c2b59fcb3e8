// The smallest window the toolkit shows: the start-up benchmarks measure it
// beside the program, as the floor a Qt Widgets window sets on this machine.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("bare window"));
    w.resize(400, 300);
    w.show();
    return QApplication::exec();
}
