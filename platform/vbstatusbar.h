// A status bar of text panels along the bottom of its window, as the classic
// StatusBar control: panels counted from 1, each with its text, each as
// wide as its text in proportion to the others. The window places it (it
// follows no layout of its own); its height is set in twips.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

namespace platform {

class VbStatusBar : public QWidget {
    Q_OBJECT
public:
    VbStatusBar(const QString& name, int panels, QWidget* parent = nullptr);

    int PanelCount() const { return int(panels_.size()); }
    // Text of panel i (1-based); "" for a panel that does not exist.
    QString PanelText(int i) const;
    void setPanelText(int i, const QString& text);

    // Height in twips.
    int Height() const;
    void setHeight(int twips);

private:
    void sharePanels();
    QList<QLabel*> panels_;
};

} // namespace platform
