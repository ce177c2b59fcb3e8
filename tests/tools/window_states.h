// Every dialog and tool window in the states a user meets, opened the way
// its menu item or button opens it; a table for the tests that go over
// every window.
#pragma once

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/forms.h"
#include "players/form_cd.h"
#include "players/form_cutvcd.h"
#include "players/form_spectrum.h"
#include "players/frmmultcddrives.h"
#include "tools/downloadweblistpro.h"
#include "tools/entrydialogs.h"
#include "tools/form_option.h"
#include "tools/formdown.h"
#include "tools/getalllink.h"
#include "tools/msgboxform.h"
#include "tools/real_timeout.h"
#include "tools/skinmake.h"
#include "tools/skinpic.h"
#include "tools/song.h"
#include "tools/testfilenumber.h"
#include "tests/support/testenv.h"

#include <QFileInfo>

#include <functional>
#include <ostream>

namespace windowstates {

using platform::VbForm;

// One window in one state: how to open it there.
struct WindowState {
    // Printed by PrintTo, so a parameterised test reports a state by this name.
    const char* name;
    // Gets the form through its accessor, puts it in the state, and returns it shown.
    std::function<VbForm&()> open;
};
// gtest prints a WindowState parameter through this overload: only its name, not the callable.
inline void PrintTo(const WindowState& s, std::ostream* os) { *os << s.name; }

// Shows the form and hands it back as a VbForm&, so an entry can end with return shown(f) whatever
// the form's type.
template <class F>
VbForm& shown(F& f)
{
    f.Show();
    return f;
}

// Long address and long path that several states put into labels and lists.
inline const QString kLongAddress =
    QStringLiteral("http://media.example.com/music/live-recordings/2004/a_very_long_file_name_of_a_song_recorded_live.mp3");
// Mixes Chinese, full-width punctuation and spaces in a single long path.
inline const QString kLongPath = QStringLiteral("/home/用户/音乐/一首名字非常非常长的歌曲（现场版）——某某乐队 2004 年演唱会.mp3");

// One entry per window state, in the order the tests go over them. The Options entries differ only
// in the tab (0 to 3) chosen before showing.
inline const WindowState kStates[] = {
    {"OptionsAssociations", [] () -> VbForm& { auto& f = Form_Option(); f.SSTab1->setTab(0); return shown(f); }},
    {"OptionsSettings", [] () -> VbForm& { auto& f = Form_Option(); f.SSTab1->setTab(1); return shown(f); }},
    {"OptionsAbout", [] () -> VbForm& { auto& f = Form_Option(); f.SSTab1->setTab(2); return shown(f); }},
    {"OptionsHelp", [] () -> VbForm& { auto& f = Form_Option(); f.SSTab1->setTab(3); return shown(f); }},
    {"AddWebAddress", [] () -> VbForm& { auto& f = AddRealWebAddr(); shown(f); f.Label2->setCaption(QStringLiteral("必须是网址！")); return f; }},
    {"RenameFile", [] () -> VbForm& {
         // The main window's list is emptied, given one long entry, and that entry is selected
         // before the window is shown, so the window opens with a selected item.
         real().List1->Clear();
         real().List1->AddItem(kLongPath);
         real().List1->setListIndex(0);
         return shown(RealReName());
     }},
    {"EditWebAddress", [] () -> VbForm& {
         // Same set-up as RenameFile, but the selected entry is a long web address instead of a
         // file path.
         real().List1->Clear();
         real().List1->AddItem(QStringLiteral("http://media.example.com/一个很长的文件夹名字/另一个文件夹/歌曲名字也很长的一首歌.mp3"));
         real().List1->setListIndex(0);
         return shown(ReNameWebFileName_Real());
     }},
    {"DeleteFile", [] () -> VbForm& {
         real().List1->Clear();
         real().List1->AddItem(kLongPath);
         real().List1->setListIndex(0);
         return shown(RealDelForm());
     }},
    {"RemoveByType", [] () -> VbForm& { auto& f = MoveFileType(); f.List1->AddItems({"mp3", "wma", "rm"}); return shown(f); }},
    {"MessageWindow", [] () -> VbForm& {
         // A message text that starts with a number directly followed by words.
         auto& f = MsgBoxForm();
         f.Label1->setCaption(QStringLiteral("481Invalid picture"));
         return shown(f);
     }},
    {"MessageWindowLongText", [] () -> VbForm& {
         auto& f = MsgBoxForm();
         // A message long enough to wrap over several lines.
         f.Label1->setCaption(QStringLiteral("您的软件版本已旧！最新版本是:V5.4.1260，请到作者主页下载最新的安装程序，")
                              + QStringLiteral("安装之前请先退出正在运行的奎维拉。"));
         return shown(f);
     }},
    {"MessageWindowLongPath", [] () -> VbForm& {
         auto& f = MsgBoxForm();
         // A message holding one long unbroken path, to be wrapped or cut inside a word.
         f.Label1->setCaption(QStringLiteral("无法保存“/home/user/.local/share/quorvella/Playlists/live-recordings-2004/")
                              + QStringLiteral("favourite_songs_of_the_concert_tour.lst”：Permission denied。")
                              + QStringLiteral("播放列表没有保存，请检查这个文件夹的权限，然后再试一次。"));
         return shown(f);
     }},
    {"LinkExtractor", [] () -> VbForm& { return shown(TestFileNumber()); }},
    {"LinkExtractorDownloading", [] () -> VbForm& {
         auto& f = TestFileNumber();
         shown(f);
         // The caption is set after Show, so it is what the window has once the state is reached.
         f.Label1->setCaption(QStringLiteral("正在下载：1234.56 KB :") + kLongAddress);
         return f;
     }},
    {"Lyrics", [] () -> VbForm& { return shown(Song()); }},
    {"Downloader", [] () -> VbForm& {
         auto& f = FormDown();
         // Both captions are set before Show; the window opens already filled in.
         f.Label7->setCaption(QStringLiteral("http://media.example.com/music/song.mp3"));
         f.Label2->setCaption(kLongPath);
         return shown(f);
     }},
    {"DownloaderLongAddress", [] () -> VbForm& {
         auto& f = FormDown();
         f.Label7->setCaption(kLongAddress);
         // The file-name part of the long address, placed under a music folder.
         f.Label2->setCaption(QStringLiteral("/home/user/Music/") + QFileInfo(kLongAddress).fileName());
         return shown(f);
     }},
    {"Update", [] () -> VbForm& { return shown(DownLoadWebListPro()); }},
    {"BrowserLinks", [] () -> VbForm& { return shown(GetAllLink()); }},
    {"TimerOff", [] () -> VbForm& { core::PS().ShutdownTimerArmed = false; return shown(Real_TimeOut()); }},
    {"TimerArmed", [] () -> VbForm& { core::PS().ShutdownTimerArmed = true; return shown(Real_TimeOut()); }},
    {"SkinMaker", [] () -> VbForm& { return shown(SkinMake()); }},
    {"TitleSkins", [] () -> VbForm& { return shown(SkinPic()); }},
    {"Mixer", [] () -> VbForm& { return shown(Form_Spectrum()); }},
    {"VcdCutter", [] () -> VbForm& {
         auto& f = Form_CutVCD();
         shown(f);
         // The caption is set after Show, so any caption Show sets is replaced.
         f.Label7->setCaption(QStringLiteral("请依次输入正确的信息,不要有所遗漏!"));
         return f;
     }},
    {"VcdCutterFailed", [] () -> VbForm& {
         auto& f = Form_CutVCD();
         shown(f);
         // The input path lies under a folder that does not exist. Command3 is clicked after the
         // fields are filled, so the state is the window's answer to that missing file.
         f.Text1->setText(testenv::Root() + QStringLiteral("/missing/AVSEQ01 Live in Concert at the Hall, 2004, first disc.dat"));
         f.Text2->setText(QStringLiteral("0"));
         f.Text3->setText(QStringLiteral("2000000"));
         f.Text4->setText(testenv::Root() + QStringLiteral("/cut.dat"));
         f.Command3->click();
         return f;
     }},
    {"CdWindow", [] () -> VbForm& { return shown(Form_CD()); }},
    {"CdDrives", [] () -> VbForm& { return shown(frmMultCDdrives()); }},
};

} // namespace windowstates
