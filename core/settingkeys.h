// Every setting the program keeps, declared here once: its section, its key,
// what a home that never stored it reads, and for a yes/no setting the texts
// of yes and no. Everything reads and writes settings through these records,
// so no two places can disagree about a key's name or a new user's value.
// The storage itself is platform/settings.h.
#pragma once

#include "core/makerinfo.h"

#include <QString>

namespace core {

struct SettingKey {
    const char* section;  // UTF-8
    const char* key;
    const char* def;      // what a home that never stored the key reads
    const char* yes = "1";
    const char* no = "0";

    QString Section() const { return QString::fromUtf8(section); }
    QString Key() const { return QString::fromUtf8(key); }
    QString Default() const { return QString::fromUtf8(def); }
    // The stored text, or the default when none is stored.
    QString Read() const;
    // The stored text alone: "" when none is stored. For a reader to whom a
    // key never written means "leave things as they are".
    QString Stored() const;
    // Only the exact text of yes counts as yes.
    bool IsOn() const { return Read() == TextOf(true); }
    QString TextOf(bool on) const { return QString::fromUtf8(on ? yes : no); }
    void Save(const QString& value) const;
    void SaveOn(bool on) const { Save(TextOf(on)); }
};

inline constexpr char kOptionsSection[] = "选项设置";
inline constexpr char kContinuousPlaySection[] = "连续播放";
inline constexpr char kWindowSizeSection[] = "窗体大小";
inline constexpr char kKeepAspectSection[] = "保持图像比例";
inline constexpr char kSkinSection[] = "皮肤";
inline constexpr char kServicesSection[] = "网络服务";
inline constexpr char kMixerSection[] = "混音器";

// ---- 选项设置: the boxes of the options dialog (奎维拉选项) and the main
// window's own choices.
//                                               section           key                default    yes       no
// 自动关联文件类型: the file types chosen in the options dialog are
// associated with the program again at every start.
inline constexpr SettingKey kReapplyAssociations{kOptionsSection, "check2",          "0"};
// 播放结束3分钟后，自动关闭『奎维拉』: the program closes a while after playback stopped.
inline constexpr SettingKey kIdleClose          {kOptionsSection, "check4",          "0"};
// 播放结束5分钟后，自动关闭电脑: the computer powers off a while after playback stopped.
inline constexpr SettingKey kIdlePowerOff       {kOptionsSection, "check5",          "0"};
// 开启自动隐藏和显示面板: the main window hides above the top screen edge.
inline constexpr SettingKey kAutoHide           {kOptionsSection, "check6",          "0"};
// 面板总在最上面: the main window stays above other windows. A new user's
// window is not forced above the others.
inline constexpr SettingKey kAlwaysOnTop        {kOptionsSection, "check7",          "0"};
// 打开时，自动隐藏播放面板到托盘区: a start without a command line waits above the screen.
inline constexpr SettingKey kStartHidden        {kOptionsSection, "check8",          "0"};
// 播放完毕，自动弹出光驱: the door of the last item's CD drive opens at the end of the list.
inline constexpr SettingKey kEjectAtListEnd     {kOptionsSection, "check9",          "1"};
// 自动解析文件或链接文件中的多媒体文件: every item is first searched for media links.
inline constexpr SettingKey kHarvestEveryItem   {kOptionsSection, "check10",         "1"};
// The interface language: English, or Chinese for any other text.
inline constexpr SettingKey kEnglish            {kOptionsSection, "Language",        "chinese", "english", "chinese"};
// 自动记录当前播放位置: the housekeeping tick records the resume point.
inline constexpr SettingKey kAutoRecordPosition {kOptionsSection, "AutoRECPosition", "False",   "True",    "False"};
// One key per file type the options dialog lists, named by the type (".mp3"):
// the type is associated with the program.
constexpr SettingKey AssociationOf(const char* extension)
{
    return {kOptionsSection, extension, "False", "True", "False"};
}

// ---- 连续播放
// 设置为连续播放: an item from the command line or the add-address dialog
// starts continuous play from the list's first entry.
inline constexpr SettingKey kContinuousPlay     {kContinuousPlaySection, "是否", "0"};

// ---- 窗体大小: where the player windows were left; unset, they open as designed.
// The Windows Media window's state: "0" normal, "1" minimized, "2" maximized.
inline constexpr SettingKey kMediaWindowState   {kWindowSizeSection, "MMplayerForm", ""};
// Its picture's display size: "3" full screen, "4" fitted to the window.
inline constexpr SettingKey kMediaDisplaySize   {kWindowSizeSection, "WMA播放器",    ""};
// The RealPlayer window's "left,top,width,height" in twips.
inline constexpr SettingKey kRealVideoPlace     {kWindowSizeSection, "RealVideo",    ""};

// ---- 保持图像比例: the player windows keep the clip's aspect ratio; unset,
// the window keeps its design's choice.
inline constexpr SettingKey kMediaKeepAspect    {kKeepAspectSection, "WMA播放器", "", "1",    "0"};
inline constexpr SettingKey kRealVideoKeepAspect{kKeepAspectSection, "RealVideo", "", "True", "False"};

// ---- 皮肤
// The title bar's look, "0" to "3" (the four looks of the title-skin chooser).
inline constexpr SettingKey kTitleSkin          {kSkinSection, "标题", "0"};

// ---- 网络服务: where the web services are. A host may be "https://host";
// a port left empty is its scheme's own (80 or 443).
// The web search service (MP3 and lyrics searches).
inline constexpr SettingKey kSearchHost         {kServicesSection, "SearchHost",       MakerHost};
inline constexpr SettingKey kSearchPort         {kServicesSection, "SearchPort",       ""};
// The update service (channel lists, tips, the version file).
inline constexpr SettingKey kUpdateHost         {kServicesSection, "UpdateHost",       MakerHost};
inline constexpr SettingKey kUpdatePort         {kServicesSection, "UpdatePort",       ""};
// The port of the browser's DevTools endpoint on 127.0.0.1.
inline constexpr SettingKey kBrowserDebugPort   {kServicesSection, "BrowserDebugPort", "9222"};

// ---- 混音器
// The sound source that stands for the mixer's line-in; "" takes the first
// source whose port is a line input.
inline constexpr SettingKey kLineInSource       {kMixerSection, "线路输入", ""};

} // namespace core
