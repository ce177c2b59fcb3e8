#include "mainwindow/real.h"
#include "platform/savefailure.h"
#include "platform/settings.h"
#include "players/cpvslider.h"

#include <QFontMetrics>
#include <QFont>
#include <cstdio>

using namespace platform;

CReal& real() { return LoadForm<CReal>(); }

namespace {
// Failed saves show in the main window's status line while there is one.
void showSaveFailure(const QString& text)
{
    if (CReal* r = FormIfLoaded<CReal>()) {
        r->ShowSaveFailure(text);
        return;
    }
    std::fprintf(stderr, "quorvella: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// So do files refused or set aside (standard error has them already).
void showFileNotice(const QString& text)
{
    if (CReal* r = FormIfLoaded<CReal>()) r->HoldStatus(text);
}
} // namespace

CReal::CReal()
{
    setObjectName(QStringLiteral("real"));
    setCaption(ProgramTitle());
    // The main window draws its own skinned frame.
    setWindowFlag(Qt::FramelessWindowHint, true);
    buildControls();
    buildMenus();
    connectListFileMenus();
    buildTagPanel();
    buildChannelControls();
    buildTimers();
    buildTimerHandlers();
    connectFavourites();
    buildBrowser();
    buildDiscScans();
    connectEditingMenus();
    connectDrops();
    buildSkinFrame();
    connectTrayCommands();
    connectWebCommands();
    buildPlayListControls();
    buildFindControls();
    buildMenuBar();
    buildVersionLabel();
    buildStatusLine();
    buildTransport();
    buildPanelButtons();
    buildSoftButtons();
    buildChrome();
    buildLayout();
    buildSoundCommands();
    connectLanguageMenus();
    connectSkinMenus();
    SetSaveFailureHandler(showSaveFailure);
    SetFileNoticeHandler(showFileNotice);
    handInLinks();
    nameUncaptionedControls();
}

CReal::~CReal() { takeBackLinks(); }

void CReal::buildControls()
{
    Label5 = new VbLabel(QStringLiteral("Label5"), this);
    Label_SongNum = new VbLabel(QStringLiteral("Label_SongNum"), this);
    Label_CurPosition = new VbLabel(QStringLiteral("Label_CurPosition"), this);
    Label_SongLeng = new VbLabel(QStringLiteral("Label_SongLeng"), this);
    Label_TimeSlash = new VbLabel(QStringLiteral("Label_TimeSlash"), this);
    Label_light = new VbLabel(QStringLiteral("Label_light"), this);
    Label12 = new VbLabel(QStringLiteral("Label12"), this);
    Image13 = new VbImage(QStringLiteral("Image13"), this);
    Image13->setToolTipText(QStringLiteral("播放"));
    HScroll1 = new players::cpvSlider(this);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    List1 = new VbListBox(QStringLiteral("List1"), this);
    List3 = new VbListBox(QStringLiteral("List3"), this);
    TreeView1 = new VbTreeView(QStringLiteral("TreeView1"), this);

    Label_CurPosition->setCaption(QStringLiteral("00:00:00"));
    Label_SongLeng->setCaption(QStringLiteral("00:00:00"));
    Label_light->setCaption(QStringLiteral("●"));
    Label_SongNum->setCaption(QStringLiteral("0000"));
    Label_SongNum->setToolTipText(QStringLiteral("当前曲目数"));
    QFont big = Label_SongNum->font();
    big.setPointSize(11);
    big.setBold(true);
    Label_SongNum->setFont(big);
    Label_SongNum->setAlignment(Qt::AlignCenter);
    // A number or keypad entry wider than the box ("12 _+", an item of a list
    // of ten thousand), or a CD's "track| minutes:seconds" in a time label,
    // is drawn in a smaller size of the same face instead of being cut off
    // at both sides.
    for (VbLabel* l : {Label_SongNum, Label_CurPosition, Label_SongLeng}) l->setShrinkToFit(true);
    // The time display reads "position / length" on every background, a user's skin included.
    Label_TimeSlash->setCaption(QStringLiteral("/"));
    Label_TimeSlash->setAttribute(Qt::WA_TransparentForMouseEvents);  // a press there drags the window
    for (VbLabel* l : {Label12, Label_light, Label_CurPosition, Label_TimeSlash, Label_SongLeng})
        l->setAlignment(Qt::AlignCenter);
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List3->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List3->setVisible(false);
    // The design size; start-up sizes the window for its panels.
    resize(688, 393);
}

VbMenu* CReal::LoadMenuOfList(int n) const
{
    switch (n) {
    case 2: return Menu_Load1;
    case 3: return Menu_Load2;
    case 4: return Menu_Load3;
    case 5: return Menu_Load4;
    case 6: return Menu2_LoadFileFromPc;
    case 7: return Menu_LoadSelfD;
    default: return nullptr;
    }
}

VbMenu* CReal::SaveMenuOfList(int n) const
{
    switch (n) {
    case 2: return Menu_MyLove;
    case 3: return Menu_nice;
    case 4: return Menu_Normal;
    case 5: return Menu_Bad;
    case 6: return Menu2_SaveList;
    case 7: return Menu_SaveToSelfD;
    default: return nullptr;
    }
}

void CReal::buildTimers()
{
    Timer1 = new VbTimer(QStringLiteral("Timer1"), 20000, this);
    Timer2 = new VbTimer(QStringLiteral("Timer2"), 500, this);
    Timer3 = new VbTimer(QStringLiteral("Timer3"), 60000, this);
    Timer4 = new VbTimer(QStringLiteral("Timer4"), 60000, this);
    Timer5 = new VbTimer(QStringLiteral("Timer5"), 200, this);
    Timer6 = new VbTimer(QStringLiteral("Timer6"), 1000, this);
}
