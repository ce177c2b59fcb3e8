// The lyrics window: a search field and a browser pane showing the saved
// lyrics page. Its search runs the link extractor's lyrics search.
#pragma once

#include "platform/forms.h"

class QTextBrowser;

namespace platform {
class VbCommandButton;
class VbLabel;
class VbTextBox;
} // namespace platform

class CSong : public platform::VbForm {
    Q_OBJECT
public:
    CSong();
    ~CSong() override;

    platform::VbLabel* Label1 = nullptr;
    platform::VbTextBox* Text1 = nullptr;          // song name to search
    platform::VbLabel* Label2 = nullptr;
    platform::VbCommandButton* Command1 = nullptr; // search
    QTextBrowser* WebBrowser1 = nullptr;           // the lyrics page

    // Searches the lyrics of Text1. When none come, the pane says why (the
    // link extractor, whose status line would say it, is hidden) instead of
    // going on showing the lyrics of other words.
    void Command1_Click();
    // Shows a local page in WebBrowser1 (reloading it when it is already shown).
    void Navigate(const QString& path);
    void Form_Resize();

protected:
    void Form_Load() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool navigated_ = false;  // a page was shown since the search began
};

// The lyrics window, created and loaded on first use.
CSong& Song();
