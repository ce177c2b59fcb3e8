// What the main window does for the floors below it. core/ declares a small
// interface for each thing the player and tool windows need of the main
// window (its status line, its play list, its play panel, its place on the
// screen, its menu commands ...); here the window implements them and hands
// them in when it is built. Each acts on the loaded main window and does
// nothing while there is none (before the first one, after the last unload).
#include "core/errorbox.h"
#include "core/idlecountdowns.h"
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
#include <cstdio>

using namespace platform;

namespace {

CReal* loaded() { return FormIfLoaded<CReal>(); }

class RealStatusLine final : public core::StatusLine {
public:
    void show(const QString& text, Tone tone) override
    {
        if (CReal* r = loaded()) r->ShowStatus(text, tone);
    }
    void hold(const QString& text) override
    {
        if (CReal* r = loaded()) {
            r->HoldStatus(text);
            return;
        }
        std::fprintf(stderr, "quorvella: %s\n", text.toUtf8().constData());
        std::fflush(stderr);
    }
    QString text() const override
    {
        const CReal* r = loaded();
        return r ? r->Label5->Caption() : QString();
    }
    bool holding() const override
    {
        const CReal* r = loaded();
        return r && r->Label5->CaptionHeld();
    }
};

class RealPlayList final : public core::PlayList {
public:
    VbListBox* entries() override
    {
        CReal* r = loaded();
        return r ? r->List1 : nullptr;
    }
    void filesChanged() override
    {
        if (CReal* r = loaded()) r->File1->Refresh();
    }
};

class RealPlayPanel final : public core::PlayPanel {
public:
    void showPosition(const QString& text) override
    {
        if (CReal* r = loaded()) r->Label_CurPosition->setCaption(text);
    }
    void showLength(const QString& text) override
    {
        if (CReal* r = loaded()) r->Label_SongLeng->setCaption(text);
    }
    void showSeekBar(int lengthSeconds, int positionSeconds) override
    {
        CReal* r = loaded();
        if (!r) return;
        r->HScroll1->setMax(lengthSeconds);
        r->HScroll1->setValue(positionSeconds);
    }
    void showLight(long bgr) override
    {
        if (CReal* r = loaded()) r->Label_light->setForeColor(bgr);
    }
    void showPlayState() override
    {
        if (CReal* r = loaded()) r->播放状态判断();
    }
    void showChannels(Channels ticked, bool leftSounds, bool rightSounds) override
    {
        CReal* r = loaded();
        if (!r) return;
        r->Menu_LeftSound->setChecked(ticked == Channels::Left);
        r->Menu_RightSound->setChecked(ticked == Channels::Right);
        r->Menu_DoubleSound->setChecked(ticked == Channels::Both);
        r->Image8->setVisible(leftSounds);
        r->Image9->setVisible(rightSounds);
    }
};

class RealCommands final : public core::MainCommands {
public:
    // Raised through the menu items themselves, so that each runs exactly as
    // when the user chooses it.
    void run(core::MainCommand command) override
    {
        CReal* r = loaded();
        if (!r) return;
        if (VbMenu* item = itemOf(*r, command)) emit item->Click();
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
    QIcon icon() override
    {
        CReal* r = loaded();
        return r ? r->windowIcon() : QIcon();
    }
    void slideIn() override
    {
        if (loaded()) SlideMainWindowIn();
    }
    void showWithFocus() override
    {
        CReal* r = loaded();
        if (!r) return;
        r->Show();
        r->SetFocus();
    }
    void moveAboveScreen() override
    {
        if (CReal* r = loaded()) r->setTop(-r->Height());
    }
    void setTopmost(bool on) override
    {
        if (CReal* r = loaded()) r->setTopmost(on);
    }
    void setAutoHide(bool on) override
    {
        CReal* r = loaded();
        if (!r) return;
        r->Timer2->setEnabled(on);
        r->Menu_DisableHide->setChecked(on);
    }
    void runAutoHide() override
    {
        if (CReal* r = loaded()) r->Timer2->setEnabled(true);
    }
};

class RealIdleCountdowns final : public core::IdleCountdowns {
public:
    void arm(bool close, bool powerOff) override
    {
        CReal* r = loaded();
        if (!r) return;
        if (powerOff) {
            r->Timer4->setEnabled(true);
            r->Timer3->setEnabled(false);
        } else {
            r->Timer4->setEnabled(false);
        }
        if (close) {
            r->Timer3->setEnabled(true);
            r->Timer4->setEnabled(false);
        } else {
            r->Timer3->setEnabled(false);
        }
    }
};

class RealSkin final : public core::MainWindowSkin {
public:
    void setBackground(const QPixmap& picture) override
    {
        if (CReal* r = loaded()) r->setPicture(picture);
    }
    int setButtonFace(const QString& path) override
    {
        CReal* r = loaded();
        return r ? r->ButtomPic(path) : 0;
    }
    void setTitlePictures(const QPixmap& left, const QPixmap& middle, const QPixmap& right) override
    {
        CReal* r = loaded();
        if (!r) return;
        r->imgTitleLeft->setPicture(left);
        r->imgTitleMain->setPicture(middle);
        r->imgTitleRight->setPicture(right);
    }
};

class RealServiceFiles final : public core::ServiceFiles {
public:
    void reloadChannels() override
    {
        if (CReal* r = loaded()) r->Combo3_Click();
    }
    bool reloadTips(const QString& path) override
    {
        CReal* r = loaded();
        if (!r) return true;
        const bool found = r->LoadTips(path);
        r->LoadReal_Tips();
        return found;
    }
};

// The program's own message window.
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
        if (const CReal* r = loaded()) {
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
    static RealStatusLine statusLine;
    static RealPlayList playList;
    static RealPlayPanel playPanel;
    static RealCommands commands;
    static RealPlace place;
    static RealIdleCountdowns countdowns;
    static RealSkin skin;
    static RealServiceFiles serviceFiles;
    static RealMessageWindow messageWindow;
    core::SetStatusLine(&statusLine);
    core::SetPlayRoad(&MainWindowPlayRoad());
    core::SetPlayList(&playList);
    core::SetPlayPanel(&playPanel);
    core::SetMainCommands(&commands);
    core::SetMainWindowPlace(&place);
    core::SetIdleCountdowns(&countdowns);
    core::SetMainWindowSkin(&skin);
    core::SetServiceFiles(&serviceFiles);
    core::SetMessageWindow(&messageWindow);
}
