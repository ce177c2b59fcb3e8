// What the main window does for the floors below it. core/ declares a small
// interface for each thing the player and tool windows need of the main
// window (its status line, its play list, its play panel, its place on the
// screen, its menu commands ...); here the window implements them, hands
// them in when it is built and takes them back when it unloads. In between
// each acts on that window; before and after, the fallbacks of core/ answer
// (core/handedin.h), so nothing here asks whether there is a window.
#include "core/errorbox.h"
#include "core/maincommands.h"
#include "core/mainwindowplace.h"
#include "core/mainwindowskin.h"
#include "core/playlist.h"
#include "core/playpanel.h"
#include "core/playroad.h"
#include "core/servicefiles.h"
#include "core/statusline.h"
#include "mainwindow/playdispatch.h"
#include "mainwindow/real.h"
#include "mainwindow/windowbehaviour.h"
#include "platform/vbfilecontrols.h"
#include "players/cpvslider.h"
#include "tools/msgboxform.h"

#include <QGuiApplication>
#include <QScreen>

using namespace platform;

namespace {

// The window whose links are handed in; set exactly while they are.
CReal* g_window = nullptr;
CReal& window() { return *g_window; }

class RealStatusLine final : public core::StatusLine {
public:
    void show(const QString& text, Tone tone) override { window().ShowStatus(text, tone); }
    void hold(const QString& text) override { window().HoldStatus(text); }
    QString text() const override { return window().StatusText(); }
    bool holding() const override { return window().Label5->CaptionHeld(); }
};

class RealPlayList final : public core::PlayList {
public:
    VbListBox* entries() override { return window().List1; }
    void filesChanged() override { window().File1->Refresh(); }
};

class RealPlayPanel final : public core::PlayPanel {
public:
    void showPosition(const QString& text) override { window().Label_CurPosition->setCaption(text); }
    void showLength(const QString& text) override { window().Label_SongLeng->setCaption(text); }
    void showSeekBar(int lengthSeconds, int positionSeconds) override
    {
        window().HScroll1->setMax(lengthSeconds);
        window().HScroll1->setValue(positionSeconds);
    }
    void showLight(long bgr) override { window().Label_light->setForeColor(bgr); }
    void showPlayState() override { window().播放状态判断(); }
    void showChannels(Channels ticked, bool leftSounds, bool rightSounds) override
    {
        CReal& r = window();
        r.Menu_LeftSound->setChecked(ticked == Channels::Left);
        r.Menu_RightSound->setChecked(ticked == Channels::Right);
        r.Menu_DoubleSound->setChecked(ticked == Channels::Both);
        r.Image8->setVisible(leftSounds);
        r.Image9->setVisible(rightSounds);
    }
};

class RealCommands final : public core::MainCommands {
public:
    // Raised through the menu items themselves, so that each runs exactly as
    // when the user chooses it.
    void run(core::MainCommand command) override
    {
        if (VbMenu* item = itemOf(window(), command)) emit item->Click();
    }

private:
    static VbMenu* itemOf(const CReal& r, core::MainCommand command)
    {
        using C = core::MainCommand;
        switch (command) {
        case C::Replay: return r.Menu1_Play;
        case C::PlayPrevious: return r.menu1_PlayLast;
        case C::PlayNext: return r.Menu1_PlayNext;
        case C::PlayFromBeginning: return r.Menu_FromBeginPlay;
        case C::Pause: return r.Menu_Pause;
        case C::StopContinuousPlay: return r.Menu5_StopContinuPlay;
        case C::ShowPanel: return r.Menu_ShowPanel;
        case C::About: return r.Menu5_About;
        case C::Exit: return r.Menu5_logout;
        }
        return nullptr;
    }
};

class RealPlace final : public core::MainWindowPlace {
public:
    QIcon icon() override { return window().windowIcon(); }
    void slideIn() override { SlideMainWindowIn(); }
    void showWithFocus() override
    {
        window().Show();
        window().SetFocus();
    }
    void moveAboveScreen() override { window().setTop(-window().Height()); }
    void setTopmost(bool on) override { window().setTopmost(on); }
    void setAutoHide(bool on) override
    {
        window().Timer2->setEnabled(on);
        window().Menu_DisableHide->setChecked(on);
    }
    void runAutoHide() override { window().Timer2->setEnabled(true); }
};

class RealSkin final : public core::MainWindowSkin {
public:
    void setBackground(const QPixmap& picture) override { window().setPicture(picture); }
    int setButtonFace(const QString& path) override { return window().ButtomPic(path); }
    void setTitlePictures(const QPixmap& left, const QPixmap& middle, const QPixmap& right) override
    {
        CReal& r = window();
        r.imgTitleLeft->setPicture(left);
        r.imgTitleMain->setPicture(middle);
        r.imgTitleRight->setPicture(right);
    }
};

class RealServiceFiles final : public core::ServiceFiles {
public:
    void reloadChannels() override { window().Combo3_Click(); }
    bool reloadTips(const QString& path) override
    {
        const bool found = window().LoadTips(path);
        window().LoadReal_Tips();
        return found;
    }
};

// The program's own message window; it needs no main window, and stays
// handed in when the main window unloads.
class RealMessageWindow final : public core::MessageWindow {
public:
    void showAndWait(const QString& text) override
    {
        CMsgBoxForm& box = MsgBoxForm();
        box.Label1->setCaption(text);
        box.Show(true);
    }
    // Over the main window, or mid-screen while the window waits above it.
    void showOverMainWindow(const QString& text) override
    {
        CMsgBoxForm& box = MsgBoxForm();
        box.Label1->setCaption(text);
        if (const CReal* r = FormIfLoaded<CReal>()) {
            const QScreen* s = r->screen() ? r->screen() : QGuiApplication::primaryScreen();
            const QRect screen = s ? s->geometry() : QRect(0, 0, 1024, 768);
            const QRect frame = r->frameGeometry();
            const QPoint centre = screen.contains(frame) ? frame.center() : screen.center();
            box.move(centre - QPoint(box.width() / 2, box.height() / 2));
        }
        box.Show();
    }
};

} // namespace

void CReal::handInLinks()
{
    // A second window built beside the loaded one (a test's bare copy)
    // leaves the loaded one's links where they are.
    if (FormLoaded<CReal>()) return;
    static RealStatusLine statusLine;
    static RealPlayList playList;
    static RealPlayPanel playPanel;
    static RealCommands commands;
    static RealPlace place;
    static RealSkin skin;
    static RealServiceFiles serviceFiles;
    static RealMessageWindow messageWindow;
    g_window = this;
    core::SetStatusLine(&statusLine);
    core::SetPlayRoad(&MainWindowPlayRoad());
    core::SetPlayList(&playList);
    core::SetPlayPanel(&playPanel);
    core::SetMainCommands(&commands);
    core::SetMainWindowPlace(&place);
    core::SetMainWindowSkin(&skin);
    core::SetServiceFiles(&serviceFiles);
    core::SetMessageWindow(&messageWindow);
}

void CReal::takeBackLinks()
{
    if (g_window != this) return;
    g_window = nullptr;
    core::SetStatusLine(nullptr);
    core::SetPlayRoad(nullptr);
    core::SetPlayList(nullptr);
    core::SetPlayPanel(nullptr);
    core::SetMainCommands(nullptr);
    core::SetMainWindowPlace(nullptr);
    core::SetMainWindowSkin(nullptr);
    core::SetServiceFiles(nullptr);
}
