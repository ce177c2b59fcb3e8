// The play routine and the rebuild of the play-list array, as the main
// window carries them out for the play road's entry points (core/playroad.h):
// the routine chooses the player window by the item's kind, resolves pages
// and list files through the link extractor, and reports in the status line.
#include "mainwindow/playdispatch.h"
#include "core/fileroutines.h"
#include "core/harvest.h"
#include "core/playbackstate.h"
#include "core/playerchoice.h"
#include "core/playroad.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "platform/events.h"
#include "platform/exitrequest.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vbstr.h"
#include "players/currentplayer.h"
#include "players/form_cd.h"
#include "players/form_mmplayer.h"
#include "players/frmmultcddrives.h"
#include "players/mediaplayercontrol.h"
#include "players/realplayercontrol.h"
#include "players/realvideo.h"
#include "tools/testfilenumber.h"

#include <QPointer>
#include <exception>

using namespace platform;
using namespace vb;
using namespace core;

namespace {

// Every run of the play routine takes the next number; stopping playback
// takes one as well. A run that sees a number other than its own after
// events were processed has been overtaken.
uint64_t g_runSerial = 0;
// Counts the user's stops alone.
uint64_t g_stopSerial = 0;

// How many single links in a row a page or list file may lead through
// before the item is played as it is.
constexpr int kMaxSingleLinkHops = 5;

const QString kEncodedPrefix = QStringLiteral("odj://hya:");
// How many times a local Windows Media item is given to the control.
constexpr int kMaxLoadAttempts = 10;

enum class Outcome {
    Started,    // handed to a player
    Failed,     // could not be played; continuous play goes on to the next
    Finished,   // no further step (unknown format, the list was replaced)
    Overtaken,  // a newer run, or a stop, took over while events were processed
};

QString numberText(int64_t n) { return QString::number(n); }

QString playErrorText(const QString& title)
{
    return QStringLiteral("播放出错! 请更新点歌单！可能") + title + QStringLiteral("不存在！");
}

// The drive letter of a path on a drive ("E:\..." or file://E:/...), else "".
QString driveLetterOf(const QString& path)
{
    QString p = path;
    if (LCase(Left(p, 7)) == QLatin1String("file://")) {
        p = p.mid(7);
        if (p.startsWith(u'/') && p.size() >= 3 && p[2] == u':') p = p.mid(1);
        p.replace(u'/', u'\\');
    }
    if (p.size() >= 3 && p[0].isLetter() && p[1] == u':' && p[2] == u'\\') return p.left(1);
    return {};
}

class PlayRun {
public:
    PlayRun() : serial_(++g_runSerial), r_(&real()) {}

    void run();

private:
    bool overtaken() const { return g_runSerial != serial_ || !r_ || r_->isUnloaded(); }
    void status(const QString& text)
    {
        if (r_) r_->ShowStatus(text);
    }
    void endOfList();
    Outcome playEntry(int32_t index, const QString& entry);
    Outcome dispatch(const QString& path, bool remote, const QString& kind, const QString& previousKind);
    Outcome replaceWithLinks(int32_t index, const QString& entry, const QStringList& links);
    void started(const char* prefix);

    uint64_t serial_;
    QPointer<CReal> r_;
};

void PlayRun::run()
{
    PlaybackState& s = PS();
    for (;;) {
        // Only continuous play stops the player of the item before; while it
        // stops, the player windows see continuous play off and start nothing.
        if (s.ContinuousPlay) {
            const uint64_t stops = g_stopSerial;
            s.ContinuousPlay = false;
            // A player window that is not there holds nothing to stop.
            players::CurrentPlayer().release();
            // A stop by the user meanwhile has switched continuous play off for good.
            if (g_stopSerial != stops) return;
            s.ContinuousPlay = true;
            if (overtaken()) return;
        }
        if (s.CurrentIndex < 0) s.CurrentIndex = 0;
        if (s.CurrentIndex > s.ItemCount) {
            endOfList();
            return;
        }
        if (s.CurrentIndex == 0 && !s.PlayListEntry(1).isEmpty()) s.CurrentIndex = 1;
        const int32_t index = s.CurrentIndex;
        const QString entry = s.PlayListEntry(index);

        const Outcome o = playEntry(index, entry);
        if (o != Outcome::Failed) return;
        if (overtaken()) return;
        if (!s.ContinuousPlay) return;
        s.CurrentIndex += 1;
    }
}

void PlayRun::endOfList()
{
    PlaybackState& s = PS();
    status(QStringLiteral("所有文件播放完毕！"));
    s.CurrentIndex = s.ItemCount;
    if (!kEjectAtListEnd.IsOn()) return;
    if (s.CurrentIsRemote) return;
    // The door of the drive the last item came from opens.
    CfrmMultCDdrives& chooser = frmMultCDdrives();
    const QString letter = LCase(driveLetterOf(s.CurrentPath));
    if (letter.isEmpty()) return;
    for (int k = 0; k < chooser.List1->ListCount(); ++k) {
        if (LCase(chooser.List1->List(k)) != letter) continue;
        chooser.List1->setListIndex(k);
        chooser.cmdOpen_Click();
        chooser.Show();
        break;
    }
}

void PlayRun::started(const char* prefix)
{
    const PlaybackState& s = PS();
    status(QString::fromUtf8(prefix) + numberText(s.CurrentIndex) + QStringLiteral(" 首/总共") +
           numberText(s.ItemCount) + QStringLiteral("首"));
    if (r_) r_->Label_SongNum->setCaption(numberText(s.CurrentIndex));
}

Outcome PlayRun::playEntry(int32_t index, const QString& entry)
{
    PlaybackState& s = PS();
    QString path = Trim(entry);
    QStringList resolved;  // the pages and list files this entry led through
    int hops = 0;
    QString fetchFailure;  // why the page of a web item could not be fetched

    for (;;) {
        // Stored stream addresses are kept encoded.
        if (LCase(Left(path, 10)) == kEncodedPrefix) path = ShiftChars(Mid(Left(path, path.size() - 1), 11));
        s.CurrentPath = path;
        if (path.isEmpty()) {
            status(QStringLiteral("文件名为空，请重新加载点歌单！"));
            DoEvents();
            return Outcome::Failed;
        }
        const QString title = DisplayTitle(path);
        try {
            // Every item starts with segment repeat off.
            if (s.SegmentRepeatOn) {
                r_->Menu_BeginReListen_Click();
                if (overtaken()) return Outcome::Overtaken;
            }
            const bool remote = IsRemoteAddress(path);
            if (!remote && !LocalItemExists(path)) {
                status(title + QStringLiteral("不存在！") + QStringLiteral("请更新点歌单！"));
                DoEvents();
                return Outcome::Failed;
            }
            const QString previousKind = s.CurrentPlayerKind;
            const QString kind = PlayerKindOf(path);
            s.CurrentPlayerKind = kind;

            // Pages and list files become the media links they hold.
            if (kHarvestEveryItem.IsOn() || kind == PK_UNKNOWN) {
                bool unreadable = false;
                const bool found = HarvestMediaLinks(path, &unreadable, &fetchFailure);
                if (overtaken()) return Outcome::Overtaken;
                // A page or list file that could not be read is an error of the play steps.
                if (unreadable) {
                    status(playErrorText(title));
                    return Outcome::Failed;
                }
                CTestFileNumber* t = FormIfLoaded<CTestFileNumber>();
                if (found && t) {
                    const QStringList links = t->List1->Items();
                    if (links.size() >= 2) return replaceWithLinks(index, entry, links);
                    if (links.size() == 1) {
                        const QString next = Trim(links.first());
                        resolved << path;
                        const bool seen = resolved.contains(next, Qt::CaseInsensitive);
                        if (!seen && hops < kMaxSingleLinkHops) {
                            ++hops;
                            path = next;
                            continue;
                        }
                        // It leads back to itself: played as it is.
                    }
                    t->Text1->setText(QString());
                    t->List1->Clear();
                }
                // Handlers that ran meanwhile may have looked at other items: this item's facts again.
                IsRemoteAddress(path);
                PlayerKindOf(path);
            }
            if (kind == PK_UNKNOWN && !fetchFailure.isEmpty()) {
                // A page that could not be fetched: the transfer says why.
                status(fetchFailure);
                s.CurrentPlayerKind = previousKind;
                return Outcome::Finished;
            }
            return dispatch(path, remote, kind, previousKind);
        } catch (const std::exception&) {
            status(playErrorText(title));
            return Outcome::Failed;
        }
    }
}

Outcome PlayRun::dispatch(const QString& path, bool remote, const QString& kind, const QString& previousKind)
{
    PlaybackState& s = PS();
    const QString title = DisplayTitle(path);
    // What the players open: a file:// address or a drive path as the file it names.
    const QString media = remote ? path : LocalPathOf(path);

    if (kind == PK_CD) {
        UnloadForm<CForm_MMPlayer>();
        UnloadForm<CRealVideo>();
        CForm_CD& cd = Form_CD();
        if (!cd.Timer1->Enabled()) cd.Timer1->setEnabled(true);
        cd.Command2_Click();
        started("CD正在播放第：");
        return Outcome::Started;
    }
    if (kind == PK_REAL) {
        UnloadForm<CForm_MMPlayer>();
        UnloadForm<CForm_CD>();
        players::RealPlayerControl* ra = RealVideo().RealAudio1;
        ra->setRealSource(media);
        ra->RealStart();
        started("Real正在播放第：");
        return Outcome::Started;
    }
    if (kind == PK_WMA) {
        UnloadForm<CForm_CD>();
        UnloadForm<CRealVideo>();
        CForm_MMPlayer& mm = Form_MMPlayer();
        // Opening a local clip processes events while it waits.
        VbForm::Hold hold(mm);
        if (remote) {
            mm.Show();
            mm.MPlayer1->MPOpen(media);
        } else {
            for (int attempt = 1;; ++attempt) {
                mm.MPlayer1->setMPFileName(media);
                if (overtaken() || ExitRequested() || mm.isUnloaded()) return Outcome::Overtaken;
                status(QStringLiteral("重加载：") + title + u' ' + numberText(attempt) + QStringLiteral("次"));
                if (!mm.MPlayer1->MPFileName().isEmpty()) break;
                if (attempt >= kMaxLoadAttempts) {
                    // The control's own report of the failed clip is told
                    // here, with its reason; the clip is let go unheard.
                    const QString why = mm.MPlayer1->MPErrorDescription();
                    const bool noDevice = mm.MPlayer1->MPErrorCode() == players::kErrSoundOutput;
                    mm.MPlayer1->setMPFileName(QString());
                    if (noDevice) {
                        status(NoSoundDeviceText());
                        return Outcome::Finished;
                    }
                    status(CouldNotPlayText(title, why));
                    DoEvents();
                    return Outcome::Failed;
                }
            }
            mm.MPlayer1->MPPlay();
            if (!CForm_MMPlayer::VideoExtensions.contains(u'.' + ExtensionOf(path), Qt::CaseInsensitive)) mm.Hide();
        }
        started("WMA正在播放第：");
        return Outcome::Started;
    }
    status(QStringLiteral("文件格式不符，无法播放！"));
    // Nothing was handed over: the commands keep addressing the player that still has the last item.
    s.CurrentPlayerKind = previousKind;
    return Outcome::Finished;
}

Outcome PlayRun::replaceWithLinks(int32_t index, const QString& entry, const QStringList& links)
{
    CReal& r = *r_;
    // The entry goes only if the list still holds it where it was read;
    // an edit meanwhile leaves the list's own entries alone.
    if (index >= 1 && r.List1->List(index - 1) == entry) r.List1->RemoveItem(index - 1);
    for (const QString& link : links) r.List1->AddItem(link, 0);
    core::RebuildPlayListArray();
    DoEvents();
    if (overtaken()) return Outcome::Overtaken;
    r_->Menu_FromBeginPlay_Click();
    return Outcome::Finished;
}

// Tells which item a player window could not play after all, and why; in
// continuous mode the next entry plays.
void tellCouldNotPlay(const QString& source, const QString& why)
{
    CReal* r = FormIfLoaded<CReal>();
    if (!r || r->isUnloaded() || ExitRequested()) return;
    r->ShowStatus(CouldNotPlayText(DisplayTitle(source), why));
    const uint64_t runs = g_runSerial;
    DoEvents();
    // A stop, or another item started while the text showed: nothing more here.
    if (g_runSerial != runs || ExitRequested() || !PS().ContinuousPlay) return;
    PS().CurrentIndex += 1;
    core::PlayCurrentItem();
}

// No sound device: playback stops there and the status line says so.
void stopForNoSoundDevice()
{
    CReal* r = FormIfLoaded<CReal>();
    if (!r || r->isUnloaded()) return;
    PS().CurrentPlayState = PS_STOPPED;
    r->ShowStatus(NoSoundDeviceText());
    r->播放状态判断();
}

// Copies List1 into PlayListArray, saving the list first and refreshing
// the display names last.
void rebuildArray()
{
    CReal& r = real();
    const bool saved = r.Menu_SaveList_Click();
    const QString saveStatus = r.StatusText();

    PlaybackState& s = PS();
    const int n = r.List1->ListCount();
    if (n < 1) {
        s.PlayListArray = QStringList{QString(), QString()};
        s.ItemCount = 0;
        s.CurrentIndex = 0;
        r.ShowStatus(QStringLiteral("请加载点歌单!"));
    } else {
        QStringList a;
        a.reserve(n + 2);
        a << QString();
        a << r.List1->Items();
        a << QString();
        s.PlayListArray = std::move(a);
        s.ItemCount = n;
        if (s.CurrentIndex > n || s.CurrentIndex <= 0) s.CurrentIndex = 1;
        r.ShowStatus(QStringLiteral("多媒体文件列表已被更新！"));
    }
    // A list that could not be stored must not look stored.
    if (!saved) r.ShowStatus(saveStatus);
    r.list3更新();
}

class Dispatch final : public PlayRoad {
public:
    void playCurrentItem() override { PlayRun().run(); }
    void cancelPlayRuns() override
    {
        ++g_runSerial;
        ++g_stopSerial;
    }
    void rebuildPlayList() override { rebuildArray(); }
    void playerCouldNotPlay(const QString& source, const QString& why) override { tellCouldNotPlay(source, why); }
    void playerHasNoSoundDevice() override { stopForNoSoundDevice(); }
};

} // namespace

core::PlayRoad& MainWindowPlayRoad()
{
    static Dispatch dispatch;
    return dispatch;
}
