// Every dialog and tool window, shown at its own size in each of the states
// a user meets: every control whole inside the window, its text not cut
// off, no two controls a user operates on top of each other, and every one
// of them named for assistive technology.
#include "tests/support/testenv.h"

#include "core/playbackstate.h"
#include "mainwindow/real.h"
#include "platform/forms.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"
#include "players/cpvslider.h"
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

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

bool operable(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const players::cpvSlider*>(w) || qobject_cast<const VbImage*>(w) ||
           qobject_cast<const VbPictureBox*>(w) || qobject_cast<const QTabWidget*>(w);
}

QString accessibleName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
}

// What one text line of the control's font needs: the line, and the frame
// around it on boxes, buttons and combo boxes.
int naturalHeight(const QWidget* w)
{
    const int line = w->fontMetrics().height();
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
        qobject_cast<const QAbstractButton*>(w))
        return line + 4;
    if (auto* l = qobject_cast<const QLabel*>(w); l && !l->text().isEmpty() && l->pixmap().isNull())
        return l->wordWrap() ? l->heightForWidth(l->width()) : line;  // a wrapped text shows all its lines
    return 1;
}

// The width a text needs: labels and buttons show their whole caption, a
// wrapped label its longest line (a word it cannot break stays whole).
int naturalWidth(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return 1;
        // A label that ends its caption in "…" needs the room of what it draws.
        if (auto* v = qobject_cast<const VbLabel*>(w); v && v->ElideMode() != Qt::ElideNone)
            return l->fontMetrics().horizontalAdvance(v->ShownText());
        if (!l->wordWrap()) return l->fontMetrics().horizontalAdvance(l->text());
        const QRect room(0, 0, l->contentsRect().width(), 1 << 20);
        return l->fontMetrics().boundingRect(room, Qt::TextWordWrap, l->text()).width();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return b->fontMetrics().horizontalAdvance(QString(b->text()).remove(u'&'));
    return 1;
}

QRect inWindow(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// Whether `w` shows: visible in its window and not on a tab page behind.
bool shows(const QWidget* w, const QWidget* window)
{
    if (!w->isVisibleTo(window)) return false;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (p->isHidden()) return false;
    return true;
}

// What is wrong with the window as it shows now, one line per fault.
QStringList faults(VbForm& window)
{
    QStringList out;
    const QRect area = window.rect();
    QList<QWidget*> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const QString n = w->objectName();
        if (n.isEmpty() || n.startsWith(QLatin1String("qt_")) || w->isWindow() || !shows(w, &window)) continue;
        const QRect g = inWindow(w, &window);
        // The skin maker's canvas reaches past the right edge on purpose: a
        // grab of it is wider than the dialog.
        const bool canvas = n == QLatin1String("Picture2") && window.objectName() == QLatin1String("SkinMake");
        if (!canvas && !area.contains(g)) out << QStringLiteral("%1 reaches out of the window").arg(n);
        if (!canvas && !QRect(QPoint(0, 0), w->parentWidget()->size()).contains(w->geometry()))
            out << QStringLiteral("%1 is cut off by %2").arg(n, w->parentWidget()->objectName());
        if (w->height() < naturalHeight(w))
            out << QStringLiteral("%1 is %2 high, needs %3").arg(n).arg(w->height()).arg(naturalHeight(w));
        const int margins = qobject_cast<QAbstractButton*>(w) ? 4 : 0;
        if (w->width() < naturalWidth(w) + margins)
            out << QStringLiteral("%1 is %2 wide, its text needs %3").arg(n).arg(w->width()).arg(naturalWidth(w) + margins);
        if (auto* l = qobject_cast<VbLabel*>(w); l && l->ShownText() != l->Caption() && l->ToolTipText() != l->Caption())
            out << QStringLiteral("%1 is cut short without its whole text as a tool tip").arg(n);
        if (!operable(w)) continue;
        controls << w;
        if (accessibleName(w).trimmed().isEmpty()) out << QStringLiteral("%1 has no name").arg(n);
    }
    for (qsizetype i = 0; i < controls.size(); ++i)
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            if (controls[i]->isAncestorOf(controls[j]) || controls[j]->isAncestorOf(controls[i])) continue;
            if (inWindow(controls[i], &window).intersects(inWindow(controls[j], &window)))
                out << QStringLiteral("%1 overlaps %2").arg(controls[i]->objectName(), controls[j]->objectName());
        }
    return out;
}

// One window in one state: how to open it there.
struct WindowState {
    const char* name;
    std::function<VbForm&()> open;
};
void PrintTo(const WindowState& s, std::ostream* os) { *os << s.name; }

template <class F>
VbForm& shown(F& f)
{
    f.Show();
    return f;
}

const QString kLongAddress =
    QStringLiteral("http://media.example.com/music/live-recordings/2004/a_very_long_file_name_of_a_song_recorded_live.mp3");
const QString kLongPath = QStringLiteral("/home/用户/音乐/一首名字非常非常长的歌曲（现场版）——某某乐队 2004 年演唱会.mp3");

const WindowState kStates[] = {
    {"OptionsAssociations", [] () -> VbForm& { auto& f = Form_Option(); f.SSTab1->setTab(0); return shown(f); }},
    {"OptionsSettings", [] () -> VbForm& { auto& f = Form_Option(); f.SSTab1->setTab(1); return shown(f); }},
    {"OptionsAbout", [] () -> VbForm& { auto& f = Form_Option(); f.SSTab1->setTab(2); return shown(f); }},
    {"OptionsHelp", [] () -> VbForm& { auto& f = Form_Option(); f.SSTab1->setTab(3); return shown(f); }},
    {"AddWebAddress", [] () -> VbForm& { auto& f = AddRealWebAddr(); shown(f); f.Label2->setCaption(QStringLiteral("必须是网址！")); return f; }},
    {"RenameFile", [] () -> VbForm& {
         real().List1->Clear();
         real().List1->AddItem(kLongPath);
         real().List1->setListIndex(0);
         return shown(RealReName());
     }},
    {"EditWebAddress", [] () -> VbForm& {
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
         auto& f = MsgBoxForm();
         f.Label1->setCaption(QStringLiteral("481Invalid picture"));
         return shown(f);
     }},
    {"MessageWindowLongText", [] () -> VbForm& {
         auto& f = MsgBoxForm();
         f.Label1->setCaption(QStringLiteral("您的软件版本已旧！最新版本是:V5.4.1260，请到作者主页下载最新的安装程序，")
                              + QStringLiteral("安装之前请先退出正在运行的奎维拉。"));
         return shown(f);
     }},
    {"MessageWindowLongPath", [] () -> VbForm& {
         auto& f = MsgBoxForm();
         f.Label1->setCaption(QStringLiteral("无法保存“/home/user/.local/share/quorvella/Playlists/live-recordings-2004/")
                              + QStringLiteral("favourite_songs_of_the_concert_tour.lst”：Permission denied。")
                              + QStringLiteral("播放列表没有保存，请检查这个文件夹的权限，然后再试一次。"));
         return shown(f);
     }},
    {"LinkExtractor", [] () -> VbForm& { return shown(TestFileNumber()); }},
    {"LinkExtractorDownloading", [] () -> VbForm& {
         auto& f = TestFileNumber();
         shown(f);
         f.Label1->setCaption(QStringLiteral("正在下载：1234.56 KB :") + kLongAddress);
         return f;
     }},
    {"Lyrics", [] () -> VbForm& { return shown(Song()); }},
    {"Downloader", [] () -> VbForm& {
         auto& f = FormDown();
         f.Label7->setCaption(QStringLiteral("http://media.example.com/music/song.mp3"));
         f.Label2->setCaption(kLongPath);
         return shown(f);
     }},
    {"DownloaderLongAddress", [] () -> VbForm& {
         auto& f = FormDown();
         f.Label7->setCaption(kLongAddress);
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
         f.Label7->setCaption(QStringLiteral("请依次输入正确的信息,不要有所遗漏!"));
         return f;
     }},
    {"VcdCutterFailed", [] () -> VbForm& {
         auto& f = Form_CutVCD();
         shown(f);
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

class DialogLayout : public ::testing::TestWithParam<WindowState> {
protected:
    void SetUp() override
    {
        testenv::FreshHome();
        core::PS().ShutdownTimerArmed = false;
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<VbForm*>(w); f && f != FormIfLoaded<CReal>() && !f->isUnloaded()) f->Unload();
        core::PS().ShutdownTimerArmed = false;
        testenv::FlushDeletes();
    }
};

} // namespace

TEST_P(DialogLayout, EveryControlIsWholeSeparateAndNamed)
{
    VbForm& w = GetParam().open();
    QApplication::processEvents();  // the window links its captions in a call it posts when it shows
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // and lays out the texts it set there
    ASSERT_TRUE(w.isVisible());
    const QStringList problems = faults(w);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DialogLayout, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<WindowState>& i) { return std::string(i.param.name); });
