// Popup menus in tests: a popup blocks the test while it is open, so it is
// closed as soon as it shows, and the test looks at what was shown.
#pragma once

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTimer>

namespace testenv {

// While it lives, closes every popup as it opens and notes its object name;
// of the first menu seen it keeps the captions ("-" for a separator), and it
// can trigger the item captioned `choose` once the menu is closed.
class PopupCloser {
public:
    QStringList shown;
    QStringList captions;
    QString choose;

    PopupCloser()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            QWidget* p = QApplication::activePopupWidget();
            if (!p) return;
            shown << p->objectName();
            QAction* pick = nullptr;
            if (auto* menu = qobject_cast<QMenu*>(p)) {
                if (captions.isEmpty())
                    for (QAction* a : menu->actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
                for (QAction* a : menu->actions())
                    if (!choose.isEmpty() && a->text() == choose) pick = a;
            }
            p->close();
            if (pick) pick->trigger();
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

} // namespace testenv
