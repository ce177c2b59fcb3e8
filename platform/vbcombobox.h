// A drop-down combo box with an editable text. Indexes count from 0;
// ListIndex -1 means no entry chosen. Click comes when an entry is chosen
// (by the user or by setting ListIndex), Change when the user edits the text.
#pragma once

#include <QComboBox>

namespace platform {

class VbComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VbComboBox(const QString& name, QWidget* parent = nullptr);

    void AddItem(const QString& text, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    // The entry at index, "" when out of range.
    QString List(int index) const;
    int ListIndex() const { return currentIndex(); }
    // Chooses an entry (its text becomes Text) and raises Click.
    void setListIndex(int index);
    QString Text() const { return currentText(); }
    void setText(const QString& t);

signals:
    void Click();
    void Change();

private:
    bool quiet_ = false;
};

} // namespace platform
