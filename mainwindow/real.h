// The main window `real`: the play list, the favourites tree, the status
// line and the transport. One instance for the process, reached through real().
//
// The window is split by concern over several source files; each adds its
// controls and procedures to the sections below.
#pragma once

#include "core/id3v1tag.h"
#include "platform/dropdata.h"
#include "platform/forms.h"
#include "platform/hotkey.h"
#include "platform/trayicon.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "platform/vberror.h"

#include <QPixmap>

#include <QList>
#include <QString>
#include <functional>

namespace players { class cpvSlider; }
#include <QStringList>
#include <cstdint>

class LibrarySearch;
class QFrame;
class QMimeData;
class QPoint;
class QTreeWidgetItem;
namespace platform {
class VbCommandButton;
class VbComboBox;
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
    // Sets the default value of root\key in the registry store, creating the
    // key when missing; writes only when the value changes. False on failure.
    static bool SetRegDefault(uint32_t root, const QString& key, const QString& data);

    // ---- the window's six timers (all off until start-up switches them on)
    platform::VbTimer* Timer1 = nullptr;  // housekeeping, 20 s
    platform::VbTimer* Timer2 = nullptr;  // auto-hide at the top screen edge, 500 ms
    platform::VbTimer* Timer3 = nullptr;  // idle-close countdown, 60 s
    platform::VbTimer* Timer4 = nullptr;  // idle-shutdown countdown, 60 s
    platform::VbTimer* Timer5 = nullptr;  // A-B segment repeat, 200 ms
    platform::VbTimer* Timer6 = nullptr;  // status line, 1 s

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
    platform::VbComboBox* Combo1 = nullptr;       // file-type filter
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
    // A path on a local disk: a drive path ("X:\...") or an absolute path.
    static bool IsLocalDiskPath(const QString& entry);

    // ---- the play list on screen (real_playlist.cpp)
    platform::VbCommandButton* Command2 = nullptr;  // "保存"
    platform::VbCommandButton* Command3 = nullptr;  // "清空"
    platform::VbCommandButton* Command4 = nullptr;  // "选择清除"
    platform::VbCommandButton* Command5 = nullptr;  // "加载"
    // What File1's right-button drag carries: File1's FileName at the start of the drag.
    static inline const QString File1DragType = QStringLiteral("application/x-quorvella-file1");
    void List1_DblClick();
    void List3_DblClick();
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

    // ---- provided by other parts of the window (placeholders in real_pending.cpp)
    QWidget* Image5 = nullptr;  // the button that opens and closes the right-hand panel
    void Image5_Click();
    void ResizeRealForm();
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
    // Form_Load runs the start-up sequence only when the process start asks
    // for it; a window used on its own (tests, benchmarks) loads bare.
    static inline bool StartUpOnLoad = false;
    // Set by start-up when another copy runs and could not be replaced: this
    // process ends without showing its window.
    bool EndRequested = false;
    // The last failure of the start-up sequence (Number 0: a clean start).
    vb::ErrObject StartUpErr;
    // The window's background picture, drawn at its top-left corner.
    const QPixmap& Picture() const { return picture_; }
    void setPicture(const QPixmap& p);
    // Loads the picture file at path as the face of Command1..Command5 and
    // Command7..Command11. Returns 0, or the error number when the file
    // cannot be loaded as a picture (then no button changes).
    int ButtomPic(const QString& path);
    // Lays the status line into the middle of Frame1, across its whole width.
    void LayStatusLabel();
    // Spoken names of the controls without a caption (real_accessibility.cpp).
    void nameUncaptionedControls();
    // The exit routine: tray icon and hook off, RealPlayer stopped, the play
    // list (into list 7) and the favourites saved, timers off, the player and
    // options windows unloaded, the window faded out. It runs once per exit:
    // a call while it runs, or after it has run, returns at once.
    void SaveExitState();
    bool ExitStateSaved() const { return exitSaved_; }
    // The entry that starts the program again at the next log-in, written
    // when the session ends with the program running; the next start removes it.
    static void WriteRunOnceRestart();
    static void RemoveRunOnceRestart();
    static inline const QString RunOnceEntryFile = QStringLiteral("quorvella-runonce.desktop");
    static inline const QString RunOnceKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");

    // ---- language switch (placeholders in real_pending_9c.cpp)
    void Menu_English_Click();
    void Menu_Chinese_Click();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int& cancel, int unloadMode) override;
    void Form_Unload(int& cancel) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void buildControls();
    void buildMenus();
    void buildTagPanel();
    void connectListFileMenus();
    void buildChannelControls();
    void buildTimers();
    void connectFavourites();
    void buildBrowser();
    void connectEditingMenus();
    void connectDrops();
    void buildPlayListControls();
    void buildFindControls();
    void buildMenuBar();
    void buildTransport();
    void buildPanelPictures();
    void buildResumePoints();
    void buildSegmentRepeat();
    bool SavePauseRecord(const QString& path, const QString& position, const QString& kind);
    void showEntryTip(platform::VbListBox* list, double x, double y);
    void menuLabelMove(platform::VbLabel* label);
    void menuLabelClick(platform::VbLabel* label, platform::VbMenu* menu);
    LibrarySearch* searchTarget_ = nullptr;  // where the running search puts what it finds
    LibrarySearch* nextSearchInto_ = nullptr;  // where the next search is to put it (List1 when none)
    bool openForSearch(const QString& folder);
    bool searchBusy_ = false;
    QTreeWidgetItem* gestureNode_ = nullptr;        // current list node while a drag is over the tree
    bool treeGesture_ = false;
    void buildSkinFrame();
    void connectTrayCommands();
    bool appendToListFile(int n, const QStringList& entries);
    void buildStartUpControls();
    void StartUp();
    void readResumeRecord();
    void applyCommandLine();
    QPixmap picture_;
    bool startingUp_ = false;      // the start-up sequence runs
    int pendingUnloadMode_ = -1;   // an unload asked for during start-up
    bool exitRunning_ = false;     // SaveExitState runs
    bool exitSaved_ = false;       // SaveExitState has run
};

// The main window, created and loaded on first use.
CReal& real();
