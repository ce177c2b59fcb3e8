// A single-line text box: Text (setting it raises Change, as the classic
// control does), Locked, and the Change event for every edit.
#pragma once

#include <QLineEdit>

namespace platform {

class VbTextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit VbTextBox(const QString& name, QWidget* parent = nullptr);
    QString Text() const { return text(); }
    bool Locked() const { return isReadOnly(); }
    void setLocked(bool on) { setReadOnly(on); }
signals:
    void Change();
};

} // namespace platform
