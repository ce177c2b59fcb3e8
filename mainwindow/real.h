// The main window `real`: the play list, the favourites tree, the status
// line and the transport. One instance for the process, reached through real().
//
// The window is split by concern over several source files; each adds its
// controls and procedures to the sections below.
#pragma once

#include "core/id3v1tag.h"
#include "core/statusline.h"
#include "platform/dropdata.h"
#include "platform/forms.h"
#include "platform/hotkey.h"
#include "platform/trayicon.h"
#include "platform/vbcontrols.h"
#include "platform/vberror.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"

#include <QPixmap>

#include <QList>
#include <QString>
#include <functional>

namespace players { class cpvSlider; }
namespace tools { class InetTransfer; }
namespace vhost { class SoftBtnSite; }
#include <QStringList>
#include <climits>
#include <cstdint>

class CForm_Option;
class LibrarySearch;
class QFrame;
class QPainter;
class QMimeData;
class QPoint;
class QTreeWidgetItem;
namespace platform {
class VbCommandButton;
class VbComboBox;
class VbCommonDialog;
class VbDirListBox;
class VbDriveListBox;
class VbFileListBox;
class VbImageList;
class VbLine;
}

class CReal : public platform::VbForm {
    Q_OBJECT
public:
    CReal();
    ~CReal() override;

    // ---- status line and play-state display
    platform::VbLabel* Label5 = nullptr;             // status line
    platform::VbLabel* Label_SongNum = nullptr;      // song number
    platform::VbLabel* Label_CurPosition = nullptr;  // position text
    platform::VbLabel* Label_SongLeng = nullptr;     // length text
    platform::VbLabel* Label_TimeSlash = nullptr;    // the "/" between position and length
    platform::VbLabel* Label_light = nullptr;        // status light (ForeColor)
    platform::VbLabel* Label12 = nullptr;            // play-state symbol
    players::cpvSlider* HScroll1 = nullptr;                   // position bar (whole seconds)

    // ---- play list and its display twin
    platform::VbListBox* List1 = nullptr;  // full path or address per entry
    platform::VbListBox* List3 = nullptr;  // display names, index for index

    // ---- favourites tree
    platform::VbTreeView* TreeView1 = nullptr;

    // ---- the menu tree: five popup menus Menu1..Menu5 and their items, in
    // design order (separators included). Handlers are connected by the
    // parts of the window that own the commands.
    platform::VbMenu* Menu2 = nullptr;
    platform::VbMenu* Menu_LoadMyFaveate = nullptr;
    platform::VbMenu* Menu_Load1 = nullptr;
    platform::VbMenu* Menu_Load2 = nullptr;
    platform::VbMenu* Menu_Load3 = nullptr;
    platform::VbMenu* Menu_Load4 = nullptr;
    platform::VbMenu* Menu2_LoadFileFromPc = nullptr;
    platform::VbMenu* Menu_LoadSelfD = nullptr;
    platform::VbMenu* Menu1_AddRealFileWebAdd = nullptr;
    platform::VbMenu* Menu_CDrive = nullptr;
    platform::VbMenu* Menu_OpenCD = nullptr;
    platform::VbMenu* Menu_VCD = nullptr;
    platform::VbMenu* Menu_CD = nullptr;
    platform::VbMenu* menu播放所有MP3 = nullptr;
    platform::VbMenu* bar9 = nullptr;
    platform::VbMenu* Menu_搜索我的文档和桌面 = nullptr;
    platform::VbMenu* Menu_搜索IE缓存 = nullptr;
    platform::VbMenu* menu搜索系统缓存 = nullptr;
    platform::VbMenu* Menu1_AddDir = nullptr;
    platform::VbMenu* Real_Bar1 = nullptr;
    platform::VbMenu* Menu_SaveMyFavrate = nullptr;
    platform::VbMenu* Menu_LoadMyFavrate = nullptr;
    platform::VbMenu* Menu1 = nullptr;
    platform::VbMenu* Menu_Refrash = nullptr;
    platform::VbMenu* Menu_Order = nullptr;
    platform::VbMenu* Menu1_Order = nullptr;
    platform::VbMenu* Menu1_Random = nullptr;
    platform::VbMenu* sdfre42354 = nullptr;
    platform::VbMenu* menu移去 = nullptr;
    platform::VbMenu* Menu1_ClearRepeat = nullptr;
    platform::VbMenu* menu_移去所有不存在的文件 = nullptr;
    platform::VbMenu* Menu2_RemoveSeleFile = nullptr;
    platform::VbMenu* menu移去指定类型的文件 = nullptr;
    platform::VbMenu* Menu_ClearList = nullptr;
    platform::VbMenu* Real_bar2 = nullptr;
    platform::VbMenu* menu当前文件 = nullptr;
    platform::VbMenu* Menu1_Find = nullptr;
    platform::VbMenu* menu复制当前文件名 = nullptr;
    platform::VbMenu* menu下载 = nullptr;
    platform::VbMenu* menu歌词 = nullptr;
    platform::VbMenu* Menu1_RealReName = nullptr;
    platform::VbMenu* Menu1_RealDele = nullptr;
    platform::VbMenu* bar7 = nullptr;
    platform::VbMenu* Menu_SaveList = nullptr;
    platform::VbMenu* Menu_MyFavorate = nullptr;
    platform::VbMenu* Menu_MyLove = nullptr;
    platform::VbMenu* Menu_nice = nullptr;
    platform::VbMenu* Menu_Normal = nullptr;
    platform::VbMenu* Menu_Bad = nullptr;
    platform::VbMenu* Menu2_SaveList = nullptr;
    platform::VbMenu* Menu_SaveToSelfD = nullptr;
    platform::VbMenu* Menu5 = nullptr;
    platform::VbMenu* Menu_FromBeginPlay = nullptr;
    platform::VbMenu* Menu_连续播放 = nullptr;
    platform::VbMenu* bar10 = nullptr;
    platform::VbMenu* menu1_PlayLast = nullptr;
    platform::VbMenu* Menu1_PlayNext = nullptr;
    platform::VbMenu* dskjfhruie32746 = nullptr;
    platform::VbMenu* Menu1_Play = nullptr;
    platform::VbMenu* Menu_RePlay = nullptr;
    platform::VbMenu* ijijiji898 = nullptr;
    platform::VbMenu* Menu_Pause = nullptr;
    platform::VbMenu* Menu5_StopContinuPlay = nullptr;
    platform::VbMenu* sdfds87978 = nullptr;
    platform::VbMenu* Menu_Voice = nullptr;
    platform::VbMenu* Menu_LeftSound = nullptr;
    platform::VbMenu* Menu_RightSound = nullptr;
    platform::VbMenu* Menu_DoubleSound = nullptr;
    platform::VbMenu* hghig7788 = nullptr;
    platform::VbMenu* Menu_Mute = nullptr;
    platform::VbMenu* Menu_Volu = nullptr;
    platform::VbMenu* dfhdjkghk = nullptr;
    platform::VbMenu* x1 = nullptr;
    platform::VbMenu* x2 = nullptr;
    platform::VbMenu* x3 = nullptr;
    platform::VbMenu* fdgfdg34564 = nullptr;
    platform::VbMenu* Menu_BeginReListen = nullptr;
    platform::VbMenu* Menu_BeginPoint = nullptr;
    platform::VbMenu* Menu_EndPoint = nullptr;
    platform::VbMenu* nmgbrejghkh = nullptr;
    platform::VbMenu* Menu_PauseRec = nullptr;
    platform::VbMenu* Menu_ConPause = nullptr;
    platform::VbMenu* Menu_ClearPauseRec = nullptr;
    platform::VbMenu* sgdf24326 = nullptr;
    platform::VbMenu* Menu_ShowPanel = nullptr;
    platform::VbMenu* Menu4 = nullptr;
    platform::VbMenu* Menu_自动选择格式播放 = nullptr;
    platform::VbMenu* menu_下载网络多媒体文件清单 = nullptr;
    platform::VbMenu* gfru7456478 = nullptr;
    platform::VbMenu* menu提取多媒体网址 = nullptr;
    platform::VbMenu* Menu_监视网页自动提取多媒体链接 = nullptr;
    platform::VbMenu* sdfds234 = nullptr;
    platform::VbMenu* menu查看最新版本 = nullptr;
    platform::VbMenu* Menu给作者提建议 = nullptr;
    platform::VbMenu* Menu_WebPage = nullptr;
    platform::VbMenu* Menu3 = nullptr;
    platform::VbMenu* Menu_EditTipOfDay = nullptr;
    platform::VbMenu* yuryuf = nullptr;
    platform::VbMenu* Menu_AutoRECPosition = nullptr;
    platform::VbMenu* Menu_DisableHide = nullptr;
    platform::VbMenu* hkgkhgk56456 = nullptr;
    platform::VbMenu* Menu3_Option = nullptr;
    platform::VbMenu* Real选项 = nullptr;
    platform::VbMenu* MediaPlayer选项 = nullptr;
    platform::VbMenu* fdgdfert456 = nullptr;
    platform::VbMenu* Menu_定制皮肤 = nullptr;
    platform::VbMenu* menu更改标题栏皮肤 = nullptr;
    platform::VbMenu* Menu_SetTime = nullptr;
    platform::VbMenu* Menu_Language = nullptr;
    platform::VbMenu* Menu_English = nullptr;
    platform::VbMenu* Menu_Chinese = nullptr;
    platform::VbMenu* tfgregtrhhythy = nullptr;
    platform::VbMenu* Menu5_About = nullptr;
    platform::VbMenu* w4767647 = nullptr;
    platform::VbMenu* Menu5_logout = nullptr;

    // The load and save-selection menu items of list N (2..7); nullptr otherwise.
    platform::VbMenu* LoadMenuOfList(int n) const;
    platform::VbMenu* SaveMenuOfList(int n) const;

    // ---- list files (lists 2..7 behind the favourites tree's list nodes)
    static QString ListFilePath(int n);  // "" for a bad list number
    QString ListCaption(int n) const;    // current caption of node n
    bool SaveListTo(int n);
    void OpenTreeViewFile(int n);
    void SaveSelectListFileTo(int n);
    void SaveOneFileTo(int n, const QString& entry);
    bool SaveListToTempFile();
    // Saves the play list into the selected node's list. False only when a
    // list file could not be written (the status line then says so).
    bool Menu_SaveList_Click();
    void Menu_Load1_Click();
    void Menu_Load2_Click();
    void Menu_Load3_Click();
    void Menu_Load4_Click();
    void Menu2_LoadFileFromPc_Click();
    void Menu_LoadSelfD_Click();
    void Menu_MyLove_Click();
    void Menu_nice_Click();
    void Menu_Normal_Click();
    void Menu_Bad_Click();
    void Menu2_SaveList_Click();
    void Menu_SaveToSelfD_Click();
    // Loads list n through its menu: node n becomes the selected (current) list.
    void LoadListFromMenu(int n);

    // ---- play list display
    void list3更新();

    // ---- file information and tag panel (real_taginfo.cpp)
    platform::VbFrame* Frame2 = nullptr;          // the panel
    platform::VbLabel* Label10 = nullptr;         // "文件属性"
    platform::VbPictureBox* picIcon = nullptr;    // the file's icon
    platform::VbTextBox* txtFilename = nullptr;   // display name
    platform::VbLabel* lblType = nullptr;
    platform::VbTextBox* txtType = nullptr;       // type name
    platform::VbLabel* lblLocation = nullptr;
    platform::VbTextBox* txtLocation = nullptr;   // folder, ending in "/"
    platform::VbLabel* lblSize = nullptr;
    platform::VbTextBox* txtSize = nullptr;
    platform::VbLabel* lblCreated = nullptr;
    platform::VbTextBox* txtCreated = nullptr;
    platform::VbLabel* lblModified = nullptr;
    platform::VbTextBox* txtModified = nullptr;
    platform::VbLabel* lblAccessed = nullptr;
    platform::VbTextBox* txtAccessed = nullptr;   // the attribute words
    platform::VbLabel* Label1 = nullptr;          // "MP3 Tag信息"
    platform::VbLabel* sTitle = nullptr;
    platform::VbTextBox* txtTitle = nullptr;
    platform::VbLabel* sArtist = nullptr;
    platform::VbTextBox* txtArtist = nullptr;
    platform::VbLabel* sAlbum = nullptr;
    platform::VbTextBox* txtAlbum = nullptr;
    platform::VbLabel* sYear = nullptr;
    platform::VbTextBox* txtYear = nullptr;
    platform::VbLabel* sComment = nullptr;
    platform::VbTextBox* txtComment = nullptr;
    platform::VbLabel* sGenre = nullptr;
    platform::VbComboBox* txtGenre = nullptr;     // genre names, position = genre number
    platform::VbImage* Image3 = nullptr;          // saves the tag
    core::Id3v1Tag Mp3Tag;                        // the tag last read or saved
    // Shows the clicked play-list entry in the panel.
    void List1_Click();
    void ShowFileProperties(const QString& path);
    // Saves the tag fields into the file shown.
    void Image3_Click();
    // Fills txtGenre with the genre names 0..147.
    void FillGenreList();
    // The attribute words of the panel ("只读 文档 压缩 隐藏 系统 临时").
    static QString AttributeWords(int32_t attributes);
    // ---- web channel lists (real_channels.cpp)
    platform::VbComboBox* Combo3 = nullptr;  // the eight channel kinds
    platform::VbComboBox* Combo2 = nullptr;  // the programmes of the chosen kind
    struct ChannelEntry {
        QString name;     // shown in Combo2
        QString name2;    // the same text, used in the status texts
        QString address;  // what is played
    };
    // The programmes of the list last loaded; entry k (from 1) is ChannelTable[k - 1].
    QList<ChannelEntry> ChannelTable;
    void 加载多媒体频道到Combo3();
    void Combo3_Click();
    void 加载节目表到Combo2(const QString& path);
    void Combo2_Click();
    void Menu_自动选择格式播放_Click();
    void PlayChannelInReal();
    void PlayChannelInWmp();
    void CallAutoFormatPlay();
    // Hands a programme's address to the player window of `kind` (RealPlayer
    // or Windows Media); the other player window is unloaded first.
    void PlayChannelItem(const QString& kind, const QString& address);
    // Unloads the CD window before a programme is played.
    void UnloadCdWindowForChannel();

    // ---- tips (real_tips.cpp)
    QStringList Tips;     // tip lines, 1-based in procedures: entry i is Tips[i - 1]
    int32_t TipIndex = 0; // the tip shown last
    // Adds the non-blank lines of the tip file at path to Tips and shows one
    // at random. False when the file is missing or hidden; also false, with
    // *readError set to 70 (permission denied), when it exists but cannot be read.
    bool LoadTips(const QString& path, int* readError = nullptr);
    void LoadReal_Tips();

    // ---- file types, protocols and the engine set-up (real_associations.cpp)
    void 强制文件类型和协议关联();
    void 设置注册表Real项();
    void 注册Dll文件();

    // ---- the window's six timers (all off until start-up switches them on)
    platform::VbTimer* Timer1 = nullptr;  // housekeeping, 20 s
    platform::VbTimer* Timer2 = nullptr;  // auto-hide at the top screen edge, 500 ms
    platform::VbTimer* Timer3 = nullptr;  // idle-close countdown, 60 s
    platform::VbTimer* Timer4 = nullptr;  // idle-shutdown countdown, 60 s
    platform::VbTimer* Timer5 = nullptr;  // A-B segment repeat, 200 ms
    platform::VbTimer* Timer6 = nullptr;  // status line, 1 s

    // ---- housekeeping, idle countdowns and auto-hide (real_timers.cpp).
    // Idle means stopped ("停止") with no CD open, whatever the user does.
    // Under QUORVELLA_TEST=1, QUORVELLA_TIMER_SCALE=k runs Timer1, 2, 3, 4
    // and 6 k times faster.
    // Every 20 s: the play-state display, a status-line cycle, the automatic
    // resume point, the timed action when its time has come (or else the
    // idle countdowns armed or disarmed), and the stored auto-hide option.
    void Timer1_Timer();
    // Every 500 ms while auto-hide is on: slides the window in when the
    // pointer touches the top screen edge, out when it leaves the window.
    void Timer2_Timer();
    // Idle close: one minute a tick, the program closes at the fourth.
    void Timer3_Timer();
    // Idle power-off: one minute a tick; at the sixth the program saves,
    // asks for the power-off and ends at once (no unload).
    void Timer4_Timer();
    // How the idle power-off ends the process; tests set it to watch the end
    // instead. Empty: the process exits with 0 at once.
    static inline std::function<void()> EndProcessHook;

    // ---- status line (real_statusline.cpp). Label5 is as wide as its
    // caption, with its left edge kept, and Frame1 clips it.
    // One cycle: the text scrolls out to the right, the next one (the timed
    // action's countdown about 7 times in 10 while one is armed, else the
    // next tip) scrolls in from the left to the middle. A tick while a cycle
    // runs does nothing; the cycle stops when the window unloads.
    void Timer6_Timer();
    // Every status text of the program reaches Label5 here, the window's own
    // ones and, through core::Status(), those of every other window: the
    // tone's colour (if it names one), then the text. While a held failure
    // shows, the text is passed over.
    void ShowStatus(const QString& text, core::StatusLine::Tone tone = core::StatusLine::Tone::Kept);
    // A failure that stays until the user presses a key or a button.
    void HoldStatus(const QString& text);
    // What the status line shows now (core::Status().text() answers with it).
    QString StatusText() const;
    // A failure's own word: in front of the held failure that says which
    // file and why when one shows, else as a passing message.
    void ShowStatusBeforeHeld(const QString& word);
    // The new text of a cycle: a draw decides between countdown and tip while
    // a timed action is armed; otherwise the tip.
    void ShowNextStatusText();
    // The timed action's countdown, red for a power-off, blue for a close.
    void ShowShutdownCountdown();
    // The tip after TipIndex (wrapping to the first); an empty list changes nothing.
    void ShowNextTip();
    // Label5's left edge in twips of Frame1's inside, and its width in twips.
    int StatusLeft() const;
    void setStatusLeft(int twips);
    int StatusWidth() const;
    // Makes Label5 as wide as its caption. While a cycle runs its left edge
    // stays; between cycles the text is placed by PlaceStatusReadable.
    void SizeStatusLabel();
    // Puts Label5 in the middle of Frame1 when it fits, else at its left edge.
    void PlaceStatusReadable();
    // Lays the status line into the middle of Frame1's height, its text made
    // to fit that height; its left edge and width stay (until the first
    // status-line cycle it stands centred). The start-up runs it once the
    // tips are read, and so does every change of Frame1's size.
    void LayStatusLabel();
private:
    // Frame1, and Label5 inside it; the frame lays the label out again when resized.
    void buildStatusLine();
    void buildTimerHandlers();
    void runTimedAction();
    // Label5's width: its caption's, or the frame's for a held notice wider than the frame.
    void fitStatusLabelWidth();
    void armIdleCountdowns();
    // The options dialog's choice, at once: at most one countdown runs, and
    // with both ticked the close wins.
    void setIdleCountdowns(bool close, bool powerOff);
    void applyAutoHideOption();
    bool housekeepingRunning_ = false;
    bool statusCycleRunning_ = false;
    int statusLeftTw_ = 0;           // Label5's left edge as last set, in twips
    int statusLeftPx_ = INT_MIN;     // ... and the pixel it was placed at (INT_MIN: never placed)
public:

    // ---- favourites tree (real_favourites.cpp)
    bool TreeLabelEdited = false;              // a caption edit waits to be stored
    QTreeWidgetItem* DropTargetNode = nullptr; // node under the pointer at the last drag-over or drop
    void MyDocu();
    void Menu_LoadMyFavrate_Click();
    void Menu_SaveMyFavrate_Click();
    void TreeView1_AfterLabelEdit();
    void TreeView1_Click();
    void TreeView1_Collapse();
    void TreeView1_Expand();
    void TreeView1_NodeClick(QTreeWidgetItem* node);
    // pos: the pointer in the tree's viewport, in pixels; button: 1 left, 2 right.
    void TreeView1_OLEDragOver(const QMimeData* data, int button, const QPoint& pos);
    void TreeView1_OLEDragDrop(const QMimeData* data, const QPoint& pos);
    static long GetTreeBackColor(const platform::VbTreeView* tree);
    static long GetTreeTextColor(const platform::VbTreeView* tree);
    static void SetTreeBackColor(long color, platform::VbTreeView* tree);
    static void SetTreeTextColor(long color, platform::VbTreeView* tree);
    // The node of the list shown in List1: the selected node, or during a drag
    // over the tree the node that was selected before the drag came in.
    QTreeWidgetItem* CurrentListNode() const;

    // ---- file browser and media search (real_browser.cpp)
    platform::VbDriveListBox* Drive1 = nullptr;
    platform::VbDirListBox* Dir1 = nullptr;
    platform::VbFileListBox* File1 = nullptr;
    platform::VbFrame* Frame4 = nullptr;          // the search panel: Drive1 .. Command8
    platform::VbComboBox* Combo1 = nullptr;       // file-type filter
    platform::VbLabel* Label2 = nullptr;          // "文件类型:", the caption of Combo1
    platform::VbCommandButton* Command1 = nullptr; // "停止搜索"
    platform::VbCommandButton* Command7 = nullptr; // "搜索"
    platform::VbCommandButton* Command8 = nullptr; // "载入"
    platform::VbImage* Image1 = nullptr;           // hidden: the picture File1's drag shows
    bool StopSearch = true;  // False only while a search runs
    static inline const QString MediaFilePattern = QStringLiteral(
        "*.rmvb;*.m3u;*.mp3;*.mp2;*.mp1;*.mpa;*.ra;*.mid;*.ram;*.rm;*.rmm;*.rmj;*.pls;*.smi;*.smil;*.dat;*.mpeg;*.mpg;"
        "*.mpe;*.mpv;*.m1v;*.mp2;*.mpv2;*.mp2v;*.avi;*.wav;*.midi;*.rmi;*.aif;*.au;*.snd;*.mov;*.qt;*.ivf;*.asf;*.asx;"
        "*.lsf;*.lsx;*.wma;*.wmv;*.wvx;*.cda");
    void 加载文件过滤器到Combo1();
    void Combo1_Change();
    void Combo1_Click();
    void Drive1_Change();
    void Dir1_Change();
    void Dir1_Click();
    void File1_MouseDown(int button, int shift, double x, double y);
    void 载入文件列表();
    void DirSearch();
    // The media search of the highlighted folder of Dir1 and its sub-tree into
    // List1. False when it could not run (another search is running, or the
    // folder cannot be opened).
    bool Command7_Click();
    void Command8_Click();
    void Command1_Click();
    void Menu_搜索我的文档和桌面_Click();
    void Menu_搜索IE缓存_Click();
    void menu搜索系统缓存_Click();
    void Menu1_AddDir_Click();
    bool SearchRunning() const { return searchTarget_ != nullptr; }
    // The media search of a folder into list file n (2..7) instead of List1:
    // new files are appended to the file, List1 stays as it is. Returns the
    // number of entries added, -1 when the search could not run.
    int SearchFolderIntoList(const QString& folder, int n);

    // ---- disc scans (real_discscans.cpp): the play list from the discs in
    // every CD drive. A scan asked for while one runs does nothing.
    platform::VbListBox* List2 = nullptr;  // hidden; keeps what the CD and VCD scans find sorted
    void SearchCdAudioTracks();            // the tracks of audio CDs (D:\Track01.cda ...)
    void SearchVcdFiles();                 // the films of video CDs (F:\Mpegav\AVSEQ01.DAT ...)
    void SearchCdMp3Files();               // every MP3 file on every disc
    void Menu_OpenCD_Click();
    void Menu_VCD_Click();
    void Menu_CD_Click();
    void menu播放所有MP3_Click();
    bool DiscScanRunning() const { return discScanBusy_; }

    // ---- drops on the window and the status label (real_drops.cpp)
    void Form_OLEDragOver(const QMimeData* data);
    void Label5_OLEDragOver(const QMimeData* data);
    void Form_OLEDragDrop(const QMimeData* data);
    // Adds what a drop brings to List1: a text or a file that `accepts`
    // takes, or the media files of a dropped folder through the search.
    // Returns the status text to show; *appended tells whether an entry was added here.
    QString AddDropToPlayList(const platform::DropData& d, const std::function<bool(const QString&)>& accepts,
                              bool* appended);
    // Shows a drop's status text after the rebuild, unless that reports a failed save.
    void ShowDropStatus(const QString& said);
    void Label5_OLEDragDrop(const QMimeData* data);
    void Label5_MouseUp(int button, int shift, double x, double y);

    // ---- play-list editing (real_editing.cpp)
    void Menu_Refrash_Click();
    void Menu1_Order_Click();
    void Menu1_Random_Click();
    void Menu1_ClearRepeat_Click();
    void menu_移去所有不存在的文件_Click();
    void Menu2_RemoveSeleFile_Click();
    void menu移去指定类型的文件_Click();
    void Menu_ClearList_Click();
    void Menu1_Find_Click();
    void menu复制当前文件名_Click();
    void Menu1_RealReName_Click();
    void Menu1_RealDele_Click();
    void LoadWebMediaList();

    // ---- the play list on screen (real_playlist.cpp)
    platform::VbCommandButton* Command2 = nullptr;  // "保存"
    platform::VbCommandButton* Command3 = nullptr;  // "清空"
    platform::VbCommandButton* Command4 = nullptr;  // "选择清除"
    platform::VbCommandButton* Command5 = nullptr;  // "加载"
    // What File1's right-button drag carries: File1's FileName at the start of the drag.
    static inline const QString File1DragType = QStringLiteral("application/x-quorvella-file1");
    void List1_DblClick();
    void List3_DblClick();
    // Plays the current entry of List1 or List3 from its start; nothing for a blank one.
    void PlayDoubleClickedEntry(platform::VbListBox* list);
    void List3_Click();
    // x, y: the pointer in the list's viewport, in pixels.
    void List1_MouseMove(int button, int shift, double x, double y);
    void List3_MouseMove(int button, int shift, double x, double y);
    void List1_MouseDown(int button, int shift, double x, double y);
    void List3_MouseDown(int button, int shift, double x, double y);
    // A drag from File1 dropped on a list; sourceValue is File1's FileName when the drag began.
    void List1_DragDrop(const QString& sourceValue);
    void List3_DragDrop(const QString& sourceValue);
    void List1_List3_DragDrop(const QString& sourceValue);
    // Drags from other programs (List1 only).
    void List1_OLEDragOver(const QMimeData* data);
    void List1_OLEDragDrop(const QMimeData* data);
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    // Asks the active player control for its previous clip.
    void PlayerPreviousClip();

    // ---- find in the play list (real_find.cpp)
    platform::VbTextBox* Text1 = nullptr;            // the key
    platform::VbCommandButton* Command9 = nullptr;   // "查找"
    platform::VbCommandButton* Command10 = nullptr;  // "下一个"
    platform::VbCommandButton* Command11 = nullptr;  // "查找全部"
    void Command9_Click();
    void Command10_Click();
    void Command11_Click();
    void Text1_Click();
    void Text1_KeyDown(int keyCode, int shift);
    // The list the user sees: List1 while it is visible, else List3.
    platform::VbListBox* ListOnScreen() const;

    // ---- label menu bar and the shared frame lines (real_menubar.cpp)
    platform::VbLabel* Label4 = nullptr;  // "加载点歌单" opens Menu2
    platform::VbLabel* Label6 = nullptr;  // "编辑点歌单" opens Menu1
    platform::VbLabel* Label7 = nullptr;  // "播放" opens Menu5
    platform::VbLabel* Label8 = nullptr;  // "网络" opens Menu4
    platform::VbLabel* Label9 = nullptr;  // "选项" opens Menu3
    // The frame around the control under the pointer: 0 top, 1 bottom, 2 left, 3 right.
    QList<platform::VbLine*> Lines;
    // Frame around a menu-bar label: sunken when pressed, else raised.
    void ShowBorder(QWidget* control, bool pressed);
    void HideBorder();
    // The five labels back to their rest colour, the frame hidden.
    void MenuBackColor();
    // Places Label6..Label9 each 20 pixels after the one before it.
    void 调整面板菜单位置();
    void Label4_Click();
    void Label6_Click();
    void Label7_Click();
    void Label8_Click();
    void Label9_Click();
    void Label4_MouseDown(int button, int shift, double x, double y);
    void Label6_MouseDown(int button, int shift, double x, double y);
    void Label7_MouseDown(int button, int shift, double x, double y);
    void Label8_MouseDown(int button, int shift, double x, double y);
    void Label9_MouseDown(int button, int shift, double x, double y);
    void Label4_MouseMove(int button, int shift, double x, double y);
    void Label6_MouseMove(int button, int shift, double x, double y);
    void Label7_MouseMove(int button, int shift, double x, double y);
    void Label8_MouseMove(int button, int shift, double x, double y);
    void Label9_MouseMove(int button, int shift, double x, double y);
    void Label4_MouseUp(int button, int shift, double x, double y);
    void Label6_MouseUp(int button, int shift, double x, double y);
    void Label7_MouseUp(int button, int shift, double x, double y);
    void Label8_MouseUp(int button, int shift, double x, double y);
    void Label9_MouseUp(int button, int shift, double x, double y);

    // ---- the transport panel's picture buttons (real_panelbuttons.cpp); the
    // play/pause button Image13 is with the transport below.
    platform::VbImage* Image2 = nullptr;   // lower panel open / closed
    platform::VbImage* Image4 = nullptr;   // play the web channel chosen in Combo2
    platform::VbImage* Image5 = nullptr;   // right panel open / closed
    platform::VbImage* Image6 = nullptr;   // exit
    platform::VbImage* Image7 = nullptr;   // channel cycle: both, left, right, mute
    // The channel indicators: Image8 shows while the left channel sounds,
    // Image9 while the right one does. The sound commands show and hide them,
    // and their visibility is the state the channel cycle steps through.
    platform::VbImage* Image8 = nullptr;
    platform::VbImage* Image9 = nullptr;
    platform::VbImage* Image10 = nullptr;  // update the eight channel lists
    platform::VbImage* Image11 = nullptr;  // play everything on the CD drives
    platform::VbImage* Image12 = nullptr;  // timed shutdown
    platform::VbImage* Image14 = nullptr;  // previous item
    platform::VbImage* Image15 = nullptr;  // next item
    platform::VbImage* Image16 = nullptr;  // stop
    platform::VbImage* Image17 = nullptr;  // hide the window above the screen
    // True while a panel button is held down; the resume-point buttons' hover
    // reads it, the window's own mouse release clears it.
    bool PanelButtonDown = false;
    // The shared frame around a button: sunken when pressed, else raised.
    void ShowBorder按钮(QWidget* control, bool pressed);
    void 窗体置屏幕中央();
    // The window's panels as a search found them.
    struct PanelsBeforeSearch {
        bool right = false, lower = false;  // RightPanelShown, LowerPanelShown
        bool information = false;           // the file information in front of the search panel
        bool changed = false;               // the search opened the search panel
    };
    // A running search keeps its stop button on screen: the search panel is
    // opened when it is not, and the two panel toggles rest until the end.
    PanelsBeforeSearch ShowPanelsForSearch();
    // Gives the window the panels it had before the search.
    void RestorePanelsAfterSearch(const PanelsBeforeSearch& before);
    void Image2_Click();
    void Image4_Click();
    void Image5_Click();
    void Image6_Click();
    void Image7_Click();
    void Image8_Click();
    void Image9_Click();
    void Image10_Click();
    void Image11_Click();
    void Image12_Click();
    void Image14_Click();
    void Image15_Click();
    void Image16_Click();
    void Image17_Click();
    // The hover texts of the status line; the mouse arguments are not used.
    void Image2_MouseMove(int button, int shift, double x, double y);
    void Image5_MouseMove(int button, int shift, double x, double y);
    void Image13_MouseMove(int button, int shift, double x, double y);
    void Image14_MouseMove(int button, int shift, double x, double y);
    void Image15_MouseMove(int button, int shift, double x, double y);
    void Image16_MouseMove(int button, int shift, double x, double y);

    // ---- soft buttons and the song-number keypad (real_softbuttons.cpp).
    // Each is a control of the control library, created by its ProgID.
    vhost::SoftBtnSite* SoftBtn1 = nullptr;  // repeat the current item (mirrors RepeatCurrentItem)
    vhost::SoftBtnSite* SoftBtn3 = nullptr;  // continuous play (mirrors ContinuousPlay)
    vhost::SoftBtnSite* SoftBtn4 = nullptr;  // keypad: number length
    vhost::SoftBtnSite* SoftBtn5 = nullptr;  // path list / name list
    vhost::SoftBtnSite* SoftBtn6 = nullptr;  // side panel: search
    vhost::SoftBtnSite* SoftBtn7 = nullptr;  // side panel: file information
    vhost::SoftBtnSite* SoftBtn9 = nullptr;  // mixer panel
    QList<vhost::SoftBtnSite*> SoftBtn2;     // keypad digits, SoftBtn2[d] types d
    int KeypadDigits = 2;                    // length of the number typed, 1..4
    bool KeypadEntryPending = false;         // a number of 2 or more digits is started
    void SoftBtn1_Click();
    void SoftBtn3_Click();
    void SoftBtn4_Click();
    void SoftBtn5_Click();
    void SoftBtn6_Click();
    void SoftBtn7_Click();
    void SoftBtn9_Click();
    void SoftBtn2_Click(int index);
    void SoftBtn1_MouseMove(short button, short shift, float x, float y);
    void SoftBtn5_MouseMove(short button, short shift, float x, float y);
    void SoftBtn6_MouseMove(short button, short shift, float x, float y);
    void SoftBtn7_MouseMove(short button, short shift, float x, float y);
    // Hover tracking: true (and the mouse let go) when (x, y), in the
    // control's pixels, lies outside it; otherwise the control takes the mouse.
    bool MouseExitPic(QWidget* control, double x, double y);

    // ---- layout (real_layout.cpp): every control at its design place
    // Sizes the window for RightPanelShown and LowerPanelShown (normal state only).
    void ResizeRealForm();
    // Places every control for the window's size; a panel that does not fit
    // the window is hidden with its controls.
    void PlaceControls();
    QWidget* LowerPanel() const { return lowerPanel_; }
    QWidget* RightPanel() const { return rightPanel_; }

    // ---- tray icon and window commands (real_tray.cpp)
    platform::NOTIFYICONDATA TrayIconData;  // the tray icon record, filled before each call
    void Menu_CreateP_Tray();   // adds the tray icon (once)
    void Menu_DeleteP_Tray();   // removes it (once)
    void Menu_ShowPanel_Click();
    void Menu_DisableHide_Click();
    void Menu_EditTipOfDay_Click();
    void Menu_SetTime_Click();
    void Menu3_Option_Click();
    void Menu5_About_Click();
    // The options dialog as the main window opens it, its choices connected.
    CForm_Option& OptionsDialog();
    // Gives the window the focus; a minimised window is restored first.
    void SetFocus();
    // The window hot key, Alt+Z; pressing it shows the player panel.
    static constexpr int WindowHotKey = 0x045A;
    // Sets the window's hot key (0 removes it); see platform/hotkey.h.
    platform::HotKeyKind SetWindowHotKey(int hotKey);

    // ---- skin frame: title bar and edges (real_shape.cpp). LayoutSkinFrame
    // (core/windowshape.h) places them by name for the window's size.
    platform::VbLabel* lblTitle = nullptr;
    platform::VbImage* imgTitleLeft = nullptr;
    platform::VbImage* imgTitleMain = nullptr;   // stretched
    platform::VbImage* imgTitleRight = nullptr;
    platform::VbImage* imgWindowLeft = nullptr;  // stretched
    platform::VbImage* imgWindowRight = nullptr; // stretched
    platform::VbImage* imgWindowBottomLeft = nullptr;
    platform::VbImage* imgWindowBottomRight = nullptr;
    platform::VbImage* imgWindowBottom = nullptr; // stretched
    platform::VbImage* imgTitleHelp = nullptr;    // opens the maker's home page

    // ---- the bare window and its chrome (real_chrome.cpp)
    // A left press on the window, its title or its edges drags the window.
    void Form_MouseDown(int button, int shift, double x, double y);
    // Over the bare window: hover frames and highlights back to rest.
    void Form_MouseMove(int button, int shift, double x, double y);
    void Form_MouseUp(int button, int shift, double x, double y);
    void Form_KeyDown(int keyCode, int shift);  // F12 slides the window in
    void imgTitleHelp_Click();
    void Label1_MouseMove(int button, int shift, double x, double y);   // position tooltip
    void Label12_MouseMove(int button, int shift, double x, double y);  // play-state tooltip
    void PantBack() {}

    // ---- play-state display and transport (real_transport.cpp)
    platform::VbImage* Image13 = nullptr;   // play/pause button
    platform::VbImage* imgPlay = nullptr;   // hidden: the play look of Image13
    platform::VbImage* imgPause = nullptr;  // hidden: the pause look of Image13
    // Redraws the play-state display from CurrentPlayState and ContinuousPlay.
    void 播放状态判断();
    void Menu5_StopContinuPlay_Click();
    void Menu_FromBeginPlay_Click();
    void Menu_pause_Click();
    void Menu_连续播放_Click();
    void Menu_RePlay_Click();
    void Menu1_Play_Click();
    void menu1_PlayLast_Click();
    void Menu1_PlayNext_Click();
    // Stops the player of CurrentPlayerKind so that it lets go of the current
    // file, and empties the RealPlayer control's source.
    void ReleaseFileFromPlayers();
    // The seek bar HScroll1: held down between its press and its release (the
    // window's own mouse move lets go of it too); while held, a change of its
    // value seeks the player.
    bool SeekBarPressed = false;
    void HScroll1_MouseDown();
    void HScroll1_MouseUp();
    void HScroll1_ValueChanged();
    void x2_Click();  // full screen
    void x3_Click();  // original size
    void Real选项_Click();
    void MediaPlayer选项_Click();
    // Closes the program: the window unloads through its exit routine.
    void Menu5_logout_Click();

    // ---- looks of the panel buttons (real_panelpictures.cpp), the resume
    // point (real_resume.cpp) and segment repeat (real_segment.cpp)
    platform::VbImageList* ImageList2 = nullptr;  // 22..33 resume-point looks, 34..39 segment-repeat looks
    platform::VbPictureBox* Picture10 = nullptr;  // record the resume point
    platform::VbPictureBox* Picture11 = nullptr;  // continue from it
    platform::VbPictureBox* Picture12 = nullptr;  // clear it
    platform::VbPictureBox* Picture17 = nullptr;  // segment repeat on / off
    platform::VbPictureBox* Picture18 = nullptr;  // mark A
    platform::VbPictureBox* Picture19 = nullptr;  // mark B
    void Menu_PauseRec_Click();
    void Menu_ConPause_Click();
    void Menu_ClearPauseRec_Click();
    void Menu_AutoRECPosition_Click();
    // The buttons and menu items of a present (true) or absent resume point.
    void ShowResumePointLook(bool present);
    // Segment repeat: switched on (armed) or off; A; B, which starts Timer5.
    // Whether it is on is SegmentRepeatOn, whatever language the captions are in.
    void Menu_BeginReListen_Click();
    void Menu_BeginPoint_Click();
    void Menu_EndPoint_Click();
    void Timer5_Timer();

    // ---- start-up and exit (real_startup.cpp, real_exit.cpp)
    platform::VbLabel* Label13 = nullptr;  // the version, "V1.0.0"
    QFrame* Frame1 = nullptr;              // the frame of the status line Label5
    // The program's command line: its arguments after the program name,
    // joined by blanks. The process start sets it before the window is first used.
    static inline QString CommandLine;
    // The command line as one play-list entry: quotes that enclose a name
    // removed (a quote inside a name stays), a file:// address of a local
    // file as its path, a relative path taken from the current folder.
    // "" for a blank command line. A text holding a line break comes back
    // as it is: a list line cannot hold it, and the start-up refuses it.
    static QString CommandLineEntry(const QString& commandLine);
    // Form_Load runs the start-up sequence only when the process start asks
    // for it; a window used on its own (tests, benchmarks) loads bare.
    static inline bool StartUpOnLoad = false;
    // The last failure of the start-up sequence (Number 0: a clean start).
    vb::ErrObject StartUpErr;
    // The window's background picture, drawn at its top-left corner.
    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& p);
    // Loads the picture file at path as the face of Command1..Command5 and
    // Command7..Command11. Returns 0, or the error number when the file
    // cannot be loaded as a picture (then no button changes).
    int ButtomPic(const QString& path);
    // Spoken names of the controls without a caption (real_accessibility.cpp).
    void nameUncaptionedControls(bool english = false);
    // The exit routine: tray icon and hook off, RealPlayer stopped, the play
    // list (into list 7) and the favourites saved, timers off, the player and
    // options windows unloaded, the window faded out. It runs once per exit:
    // a call while it runs, or after it has run, returns at once.
    void SaveExitState();
    bool ExitStateSaved() const { return exitSaved_; }
    // Saves list 7 and the favourites for the exit. False when one could not
    // be written; `failures` then holds the texts, one a line.
    bool SaveExitLists(QString* failures);
    // A save that failed: the text stays in the status line until the user
    // acts. A failure of the exit's saves also goes to standard error and
    // makes the exit status say so once the exit goes on.
    void ShowSaveFailure(const QString& text);
    // The entry that starts the program again at the next log-in, written
    // when the session ends with the program running; the next start removes it.
    static void WriteRunOnceRestart();
    static void RemoveRunOnceRestart();
    static inline const QString RunOnceEntryFile = QStringLiteral("quorvella-runonce.desktop");
    static inline const QString RunOnceKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");

    // ---- web commands (real_web.cpp): the version check, the suggestion
    // mail, the home page, and the commands that open the web tools
    tools::InetTransfer* InetVersion = nullptr;      // the version check's own transfer
    platform::VbCommonDialog* dlgWinamp = nullptr;  // the download's save dialog
    void Menu1_AddRealFileWebAdd_Click();
    void menu_下载网络多媒体文件清单_Click();
    void menu提取多媒体网址_Click();
    void Menu_监视网页自动提取多媒体链接_Click();
    void menu查看最新版本_Click();
    void Menu给作者提建议_Click();
    void Menu_WebPage_Click();
    void menu下载_Click();
    void menu歌词_Click();
    // ---- channel balance, volume and mute (real_sound.cpp)
    void Menu_LeftSound_Click();
    void Menu_RightSound_Click();
    void Menu_DoubleSound_Click();
    void Menu_Mute_Click();
    void Menu_Volu_Click();

    // ---- language switch (real_language.cpp)
    void Menu_English_Click();
    void Menu_Chinese_Click();
    // Captions the controls named by LanguageKeys() from the section
    // "ENGLISH" or "CHINESE" of the language file, storing the captions it
    // finds missing, and remembers the choice.
    void ApplyLanguage(bool english);
    // The keys of the language file: control names, in the order applied.
    static QStringList LanguageKeys();

    // ---- skin commands (real_skins.cpp): the skin maker and the title-skin chooser
    void Menu_定制皮肤_Click();
    void menu更改标题栏皮肤_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // Hands the window's side of core's interfaces to the floors below, and
    // takes it back when the window goes (real_links.cpp).
    void handInLinks();
    void takeBackLinks();
    void buildControls();
    void buildMenus();
    void buildTagPanel();
    void connectListFileMenus();
    void buildChannelControls();
    void buildTimers();
    void connectFavourites();
    void buildBrowser();
    void buildDiscScans();
    bool discScanBusy_ = false;
    bool discScanRefused();
    void scanDriveRoots(bool vcd);  // the audio scan, or the video scan
    void searchCdMp3Files();
    // The video, audio and MP3 scans one after another (the disc button);
    // true when their finds replaced the play list.
    bool scanEveryDisc();
    QStringList* discFinds_ = nullptr;  // while a disc command runs: what its scans found
    void addDiscFinds(const QStringList& found);
    // Runs the scans of one disc command with their finds set aside. When
    // they found anything, the finds replace the play list and the temporary
    // list stores them; else the play list, its node and its file stay.
    bool replaceListWithDiscFinds(const std::function<void()>& scans);
    // The media search of Dir1's folder tree into `found`, past what
    // `present` and `found` hold; the play list and list files stay as they are.
    bool searchAside(const QStringList& present, QStringList* found);
    void connectEditingMenus();
    void connectDrops();
    void buildPlayListControls();
    void buildFindControls();
    void buildMenuBar();
    void buildTransport();
    void buildPanelPictures();
    void buildResumePoints();
    void buildSegmentRepeat();
    void buildPanelButtons();
    void buildSoftButtons();
    void namePanelButtons(bool english);
    void nameSoftButtons(bool english);
    void buildChrome();
    void buildLayout();
    void connectPanelPictureLooks();
    void paintDesignBackground(QPainter& g);
    void resumePointMove(platform::VbPictureBox* button, int notHeld, int normal, int disabled);
    // Sets both panel flags with the toggles' pictures, sizes and centres the window.
    void setPanelFlags(bool right, bool lower);
    QWidget* lowerPanel_ = nullptr;   // play list, favourites, find row
    QWidget* rightPanel_ = nullptr;   // search panel and file-information panel
    bool resettingLooks_ = false;     // Form_MouseMove runs
    void buildSoundCommands();
    bool SavePauseRecord(const QString& path, const QString& position, const QString& kind);
    void showEntryTip(platform::VbListBox* list, double x, double y);
    void menuLabelMove(platform::VbLabel* label);
    // The frame around a control: the four Lines coloured as a raised bevel
    // (sunken while pressed), placed on the rectangle and shown.
    void drawBevelLines(double left, double top, double right, double bottom, bool pressed);
    void menuLabelClick(platform::VbLabel* label, platform::VbMenu* menu);
    LibrarySearch* searchTarget_ = nullptr;  // where the running search puts what it finds
    LibrarySearch* nextSearchInto_ = nullptr;  // where the next search is to put it (List1 when none)
    bool openForSearch(const QString& folder);
    bool searchBusy_ = false;
    QTreeWidgetItem* gestureNode_ = nullptr;        // current list node while a drag is over the tree
    bool treeGesture_ = false;
    void buildSkinFrame();
    void connectLanguageMenus();
    void connectSkinMenus();
    void connectTrayCommands();
    void connectWebCommands();
    bool versionCheckBusy_ = false;  // a version check waits for its answer
    bool appendToListFile(int n, const QStringList& entries);
    // The list file that List1 was last read from or written to, as it was
    // then: a list unchanged since, whose file is unchanged too, is not
    // written again.
    struct StoredList {
        int node = 0;
        quint64 version = 0;
        qint64 size = -1;
        qint64 modifiedMs = -1;
    };
    StoredList storedList_;
    void noteStoredList(int n);
    bool storedListUnchanged(int n) const;
    bool deferListRebuild_ = false;  // the start-up rebuilds once, after the command line
    void buildVersionLabel();
    // The program's start-up: its steps, in their order.
    void StartUp();
    // Once per process: false when the start-up has run already.
    bool beginStartUp();
    void becomeTheRunningCopy();
    // What saves cut short by a kill left beside the program's files
    // (platform/saveleftovers.h), once the copy that ran before has gone.
    void clearWhatKilledSavesLeft();
    void setUpMenusAndVersion();
    void loadSkinPictures();
    // The play list's width, the play and timed-shutdown state, the tips, the status line.
    void setUpListAndTips();
    // The default tree, the language, the favourites, the resume record,
    // always-on-top, automatic resume points.
    void restoreSettingsFavouritesAndResumePoint();
    void keepScreenAwakeAndSetHotKey();
    // The layout, the genre list, the file-type filters, the channel lists and list 7.
    void layOutAndFillLists();
    void applyAutoHide();
    void applyCommandLine();
    void hookWindow();
    // Right after the window first shows (queued by the start-up, so a
    // window started hidden or off the screen gets them too): the file
    // associations, those chosen in the options dialog, and the tray icon.
    // Left out when the window has unloaded meanwhile.
    void registerFileTypesAndShowTrayIcon();
    // An exit asked for meanwhile goes ahead; else the last failure shows.
    void finishStartUp();
    void readResumeRecord();
    QPixmap picture_;
    bool startingUp_ = false;      // the start-up sequence runs
    int pendingUnloadMode_ = -1;   // an unload asked for during start-up
    bool exitRunning_ = false;     // SaveExitState runs
    bool exitSaved_ = false;       // SaveExitState has run
    bool startedUp_ = false;       // the window ran the program's start-up
    bool exitByUser_ = false;      // the exit command asks for the unload
    bool exitListsSaved_ = false;  // this exit has saved its lists already
    bool exitSaving_ = false;      // the exit's saves run
    QStringList exitFailures_;     // what they could not write
};

// The main window, created and loaded on first use.
CReal& real();
