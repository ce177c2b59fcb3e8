// The link extractor: collects media links from a local page or play-list
// file, a web page, the web search service's MP3 search and its lyrics
// search, and adds all or the chosen links to the play list. A lyrics search
// shows what it found in the lyrics window instead.
//
// The play routine uses a hidden instance as its worker for resolving pages
// and play-list files (HarvestMediaLinks below, with the scanners of
// core/harvest.h): its List1, Text1, RichTextBox1, LvDownloadFile and
// DownloadTempFile.
#pragma once

#include "platform/forms.h"

#include <QString>

namespace platform {
class VbCommandButton;
class VbComboBox;
class VbCommonDialog;
class VbLabel;
class VbListBox;
class VbOptionButton;
class VbRichTextBox;
class VbTextBox;
} // namespace platform

namespace tools {
class InetTransfer;
}

class CTestFileNumber : public platform::VbForm {
    Q_OBJECT
public:
    CTestFileNumber();
    ~CTestFileNumber() override;

    platform::VbOptionButton* Option1 = nullptr;  // one local file
    platform::VbOptionButton* Option2 = nullptr;  // one web page
    platform::VbOptionButton* Option3 = nullptr;  // lyrics search
    platform::VbOptionButton* Option4 = nullptr;  // MP3 search (chosen at start)
    platform::VbLabel* Label2 = nullptr;
    platform::VbComboBox* Combo1 = nullptr;       // singers and songs of singer.dat
    platform::VbTextBox* Text1 = nullptr;         // address or search words
    platform::VbCommandButton* Command1 = nullptr;  // run the chosen source
    platform::VbListBox* List1 = nullptr;         // the links found
    platform::VbCommandButton* Command2 = nullptr;  // all links to the play list
    platform::VbCommandButton* Command3 = nullptr;  // chosen links to the play list
    platform::VbCommandButton* Command4 = nullptr;  // close
    platform::VbLabel* Label1 = nullptr;          // status
    platform::VbRichTextBox* RichTextBox1 = nullptr;  // the text being scanned
    platform::VbCommonDialog* CommonDialog1 = nullptr;
    tools::InetTransfer* Inet1 = nullptr;

    // The file LvDownloadFile writes.
    QString DownloadTempFile() const { return downloadTempFile_; }
    void setDownloadTempFile(const QString& path) { downloadTempFile_ = path; }
    // Removes the page LvDownloadFile fetched, once it has been read. Only
    // a page this window fetched goes: a file that came to have the name
    // otherwise is not the window's.
    void RemoveDownloadedPage();

    // The lyric tables of a lyrics result page behind one table's opening
    // tag, or "" when the page holds none.
    QString 提取百度歌词(const QString& page);
    // Fetches url into DownloadTempFile (bodies of at most 200000 bytes);
    // status texts in Label1. The whole fetch takes at most the transfer's
    // answer wait; a failed fetch leaves no page of this window's. A file
    // the window did not fetch is never written over: the page then gets a
    // new name. The caller removes the page once it has read it
    // (RemoveDownloadedPage).
    bool LvDownloadFile(const QString& url);
    // Why the last LvDownloadFile failed ("文件可能不存在！", "文件太大！",
    // "下载出错！", "下载中断！"); "" after a success.
    QString LastDownloadFailure() const { return lastFailure_; }
    // The lyrics the last lyrics search produced.
    QString LastLyrics() const { return lastLyrics_; }

    // Search addresses of the web search service for the given words.
    static QString Mp3SearchAddress(const QString& words);
    static QString LyricsSearchAddress(const QString& words);

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Combo1_Click();
    void Combo1_Change();

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;

private:
    void buildControls();
    void runWebPage();
    void runLocalFile();
    void runLyricsSearch();
    void runMp3Search();
    // LvDownloadFile of a search address; a service that cannot be reached is told as such.
    bool searchFetched(const QString& url);
    void addToPlayList(bool selectedOnly, const QString& doneText);

    QString downloadTempFile_;
    bool pageFetched_ = false;  // downloadTempFile_ holds a page this window fetched
    QString lastLyrics_;
    QString lastFailure_;
    bool command1Running_ = false;
    bool downloading_ = false;
};

// The link extractor, created (hidden) and loaded on first use.
CTestFileNumber& TestFileNumber();

// The lyrics page the lyrics search writes ("歌词.htm" in the program folder).
QString LyricsPageFile();
// The singer and song names offered in the link extractor ("singer.dat").
QString SingerListFile();

// Fills the link extractor's List1 with the media links of the file or page
// at path and tells whether it holds at least one afterwards. Reads
// CurrentIsRemote, CurrentProtocol and CurrentExtension, so the caller runs
// IsRemoteAddress and PlayerKindOf on the same path first. A local file that
// cannot be read sets *loadFailed (when given) and gives false. A web page
// that could not be fetched puts the transfer's own text ("文件可能不存在！"
// ...) into *fetchFailure (when given). The fetched page's file is removed
// once read.
bool HarvestMediaLinks(const QString& path, bool* loadFailed = nullptr, QString* fetchFailure = nullptr);

