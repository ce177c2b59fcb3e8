// A main window started as the program starts it, whose tag panel then saves
// the tag of the command line's MP3 over and over, two tags in turn, until
// the process is killed. The kill test needs a tag save that it can catch
// from outside; everything else it asks of the real program.
//   killsave_child FILE.mp3 TITLE_A TITLE_B
#include "app/startup.h"
#include "mainwindow/real.h"
#include "platform/events.h"
#include "platform/vbinputs.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) return 2;
    QApplication a(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    CReal::CommandLine = args[1];
    CReal::StartUpOnLoad = true;
    CReal& r = real();
    r.show();
    // The command line's item is the first entry: choose it as the user does.
    r.List1->setListIndex(0);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = 0;; ++n) {
        r.txtTitle->setText(args[2 + n % 2]);
        r.Image3_Click();
        platform::DoEvents();
    }
}
