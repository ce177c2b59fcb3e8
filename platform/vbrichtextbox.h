// A rich-text box used for plain text: it holds its Text exactly as given or
// loaded (line ends included, no conversion), loads and saves files as plain
// ANSI text, and draws its text only when it is on show, so large texts that
// are only scanned cost no layout.
#pragma once

#include <QPlainTextEdit>

namespace platform {

// File types of LoadFile and SaveFile.
constexpr int rtfRTF = 0;
constexpr int rtfText = 1;

class VbRichTextBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit VbRichTextBox(const QString& name, QWidget* parent = nullptr);

    QString Text() const;
    void setText(const QString& t);
    // Loads a file as plain text (rtfText) or as rich text (rtfRTF, read as
    // text too). False when it cannot be read; the text is unchanged then.
    bool LoadFile(const QString& path, int type = rtfRTF);
    // Saves the text as plain ANSI text, atomically. False (with `error`) on failure.
    bool SaveFile(const QString& path, int type = rtfRTF, QString* error = nullptr);

signals:
    void Change();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void syncView();
    QString text_;
    bool viewStale_ = false;
    bool syncing_ = false;
};

} // namespace platform
