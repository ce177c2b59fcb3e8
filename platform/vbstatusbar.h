// A status bar of text panels along the bottom of its window, as the classic
// StatusBar control: panels counted from 1, each with its text, each as
// wide as its text in proportion to the others. The window places it (it
// follows no layout of its own); its height is set in twips.
//
// A narrow window cannot show every text whole: a panel may carry a shorter
// form of its text (a readout without its words: "320 X 240" for
// "原始图像尺寸:320 X 240"), which it shows whole where the bar has no room
// for the whole text. Panels without one give up room in proportion, and
// their texts end in "…". The whole text stays the panel's text, its tool
// tip and what a screen reader speaks.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace platform {

class VbStatusBar : public QWidget {
    Q_OBJECT
public:
    VbStatusBar(const QString& name, int panels, QWidget* parent = nullptr);

    int PanelCount() const { return int(panels_.size()); }
    // Text of panel i (1-based); "" for a panel that does not exist.
    QString PanelText(int i) const;
    // The text, and the shorter form shown where the whole does not fit
    // (none: the text ends in "…" there).
    void setPanelText(int i, const QString& text, const QString& shorter = QString());
    // What panel i draws now: its text, its shorter form, or either cut with "…".
    QString PanelShownText(int i) const;

    // Height in twips.
    int Height() const;
    void setHeight(int twips);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void sharePanels();
    QList<QWidget*> panels_;
};

} // namespace platform
