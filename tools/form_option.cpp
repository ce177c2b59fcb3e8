/*
 * Builds and runs the options dialog as four tabbed pages: file associations, settings, about and
 * help. Form_Load only reads the settings store and the registry store into the controls. Apply
 * (Command3) writes only the page on show, through applyAssociations or applyOptions. OK hides the
 * dialog, applies pages 0 to 2 in turn and unloads; Cancel unloads and slides the main window in.
 * Row i of List1 and kAssociable[i] stay in the same order, so each row's selection is read from
 * and stored to that extension's association setting. Values are written through storeOption, and
 * the idle choice also leaves through the IdleCountdownsChosen signal.
 */
#include "tools/form_option.h"
#include "core/errorbox.h"
#include "core/fileroutines.h"
#include "core/mainwindowplace.h"
#include "core/makerinfo.h"
#include "core/settingkeys.h"
#include "platform/desktopintegration.h"
#include "platform/effects.h"
#include "platform/events.h"
#include "platform/progfolder.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/vbdialogs.h"
#include "platform/vberror.h"
#include "platform/vbinputs.h"
#include "platform/version.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace platform;

namespace {

// Autostart is read from this Run value in Form_Load, where any non-empty text ticks Check3, and
// applyOptions sets or deletes it. The desktop autostart entry named below is written or removed
// alongside it.
const QString kRunKey = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kRunValue = QStringLiteral("Quorvella");
const QString kAutostartEntry = QStringLiteral("quorvella.desktop");

// List1 is filled from this table in this order, and both Form_Load and applyAssociations index it
// by list row. It holds 54 extensions, and Label10 reports that count.
const char* const kAssociable[] = {
    ".aif", ".aifc", ".aiff", ".asf",  ".asx", ".au",  ".avi",  ".cda",  ".dat",  ".gif",  ".ivf",
    ".jpeg", ".jpg", ".m1v",  ".m3u",  ".mid", ".midi", ".mov", ".mp1",  ".mp2",  ".mp2v", ".mp3",
    ".mpa", ".mpe",  ".mpeg", ".mpg",  ".mpga", ".mpv", ".mpv2", ".pls", ".ra",   ".ram",  ".rm",
    ".rmi", ".rmj",  ".rmm",  ".rmvb", ".rp",  ".rt",  ".sdp",  ".smi",  ".smil", ".snd",  ".ssm",
    ".swf", ".wav",  ".wax",  ".wm",   ".wma", ".wmp", ".wmv",  ".wmx",  ".wvx",  ".xpl",
};

// Stores an option; the store is written only when the value changes.
void storeOption(const core::SettingKey& setting, bool on)
{
    // Compares stored text against the text form of `on`. For example, applying a box that is
    // still ticked over a stored "on" writes nothing.
    if (setting.Stored() != setting.TextOf(on)) setting.SaveOn(on);
}

// Only vbChecked counts as on; any other value of the box reads as off.
bool ticked(const VbCheckBox* c) { return c->Value() == vbChecked; }

// Gives a label the look of a link. Its click is wired in buildControls.
VbLabel* link(const QString& name, const QString& caption, QWidget* parent)
{
    auto* l = new VbLabel(name, parent);
    l->setCaption(caption);
    l->setCursor(Qt::PointingHandCursor);
    l->setForeColor(0xFF0000);  // blue
    return l;
}

// Tells the user that a typed extension was not associated. The box belongs
// to the dialog, which keeps itself on top: it shows above it.
void refuseExtension(const QString& typed, QWidget* dialog)
{
    core::ShowError(QStringLiteral("扩展名“") + typed +
                        QStringLiteral("”不能关联：扩展名不能含有分隔符、空白或控制字符。"),
                    core::ErrorBox::Beside(dialog, QStringLiteral("选项..."), QStringLiteral("ExtensionRefused"),
                                           vbExclamation));
}

} // namespace

CForm_Option::CForm_Option()
{
    setObjectName(QStringLiteral("Form_Option"));
    setCaption(QStringLiteral("选项..."));
    buildControls();
}

// The pages must be added in this order, because Command3_Click and Command5_Click select the page
// to apply by tab index: 0 associations, 1 settings, 2 about, 3 help.
void CForm_Option::buildControls()
{
    SSTab1 = new VbSSTab(QStringLiteral("SSTab1"), this);
    SSTab1->setAccessibleName(QStringLiteral("选项"));

    // Tab 0: file associations.
    auto* page0 = new QWidget;
    Frame1 = new QGroupBox(QStringLiteral("多媒体文件关联"), page0);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Label1 = new VbLabel(QStringLiteral("Label1"), Frame1);
    Label1->setCaption(QStringLiteral("请从下面的列表中，选择您希望在资源管理器中双击即可调用Quorvella打开的文件类型。"));
    Label1->setWordWrap(true);
    List1 = new VbListBox(QStringLiteral("List1"), Frame1);
    // In MultiSelection each click toggles one row. The set of selected rows is exactly what
    // applyAssociations associates and stores.
    List1->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const char* e : kAssociable) List1->AddItem(QString::fromLatin1(e));
    Command1 = new VbCommandButton(QStringLiteral("Command1"), QStringLiteral("全部选定"), Frame1);
    Command2 = new VbCommandButton(QStringLiteral("Command2"), QStringLiteral("全部移去"), Frame1);
    Check1 = new VbCheckBox(QStringLiteral("Check1"), QStringLiteral("其他:"), Frame1);
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label10 = new VbLabel(QStringLiteral("Label10"), Frame1);
    {
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(Command1);
        buttons->addWidget(Command2);
        buttons->addStretch(1);
        auto* other = new QHBoxLayout;
        other->addWidget(Check1);
        other->addWidget(Text1, 1);
        auto* v = new QVBoxLayout(Frame1);
        v->addWidget(Label1);
        v->addWidget(List1, 1);
        v->addLayout(buttons);
        v->addLayout(other);
        v->addWidget(Label10);
        (new QVBoxLayout(page0))->addWidget(Frame1);
    }
    SSTab1->addTab(page0, QStringLiteral("文件关联"));

    // Tab 1: options.
    auto* page1 = new QWidget;
    Frame4 = new QGroupBox(QStringLiteral("设置"), page1);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Check2 = new VbCheckBox(QStringLiteral("Check2"), QStringLiteral("自动关联文件类型"), Frame4);
    Check3 = new VbCheckBox(QStringLiteral("Check3"), QStringLiteral("系统启动时，立即运行『奎维拉』"), Frame4);
    Check4 = new VbCheckBox(QStringLiteral("Check4"), QStringLiteral("播放结束3分钟后，自动关闭『奎维拉』"), Frame4);
    Check5 = new VbCheckBox(QStringLiteral("Check5"), QStringLiteral("播放结束5分钟后，自动关闭电脑"), Frame4);
    Check6 = new VbCheckBox(QStringLiteral("Check6"), QStringLiteral("开启自动隐藏和显示面板"), Frame4);
    Check7 = new VbCheckBox(QStringLiteral("Check7"), QStringLiteral("面板总在最上面"), Frame4);
    Check8 = new VbCheckBox(QStringLiteral("Check8"), QStringLiteral("打开时，自动隐藏播放面板到托盘区"), Frame4);
    Check9 = new VbCheckBox(QStringLiteral("Check9"), QStringLiteral("播放完毕，自动弹出光驱"), Frame4);
    Check10 = new VbCheckBox(QStringLiteral("Check10"), QStringLiteral("自动解析文件或链接文件中的多媒体文件(推荐)"), Frame4);
    {
        auto* v = new QVBoxLayout(Frame4);
        for (VbCheckBox* c : {Check2, Check3, Check4, Check5, Check6, Check7, Check8, Check9, Check10}) v->addWidget(c);
        v->addStretch(1);
        (new QVBoxLayout(page1))->addWidget(Frame4);
    }
    SSTab1->addTab(page1, QStringLiteral("设置"));

    // Tab 2: about.
    auto* page2 = new QWidget;
    Frame2 = new QGroupBox(QStringLiteral("About Quorvella"), page2);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    lblTitle = new VbLabel(QStringLiteral("lblTitle"), Frame2);
    lblVersion = new VbLabel(QStringLiteral("lblVersion"), Frame2);
    Label4 = new VbLabel(QStringLiteral("Label4"), Frame2);
    Label4->setCaption(QStringLiteral("软件升级："));
    lblDescription = link(QStringLiteral("lblDescription"), core::MakerSite, Frame2);
    Label2 = link(QStringLiteral("Label2"), QStringLiteral("Email: ") + core::MakerMail, Frame2);
    {
        auto* update = new QHBoxLayout;
        update->addWidget(Label4);
        update->addWidget(lblDescription, 1);
        auto* v = new QVBoxLayout(Frame2);
        v->addWidget(lblTitle);
        v->addWidget(lblVersion);
        v->addLayout(update);
        v->addWidget(Label2);
        v->addStretch(1);
        (new QVBoxLayout(page2))->addWidget(Frame2);
    }
    SSTab1->addTab(page2, QStringLiteral("关于"));

    // Tab 3: help.
    auto* page3 = new QWidget;
    Frame5 = new QGroupBox(QStringLiteral("Help"), page3);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Label5 = link(QStringLiteral("Label5"), QStringLiteral("□ 功能介绍"), Frame5);
    Label12 = link(QStringLiteral("Label12"), QStringLiteral("□ 技术支持"), Frame5);
    Label13 = link(QStringLiteral("Label13"), QStringLiteral("□ 下载插件"), Frame5);
    {
        auto* v = new QVBoxLayout(Frame5);
        v->addWidget(Label5);
        v->addWidget(Label12);
        v->addWidget(Label13);
        v->addStretch(1);
        (new QVBoxLayout(page3))->addWidget(Frame5);
    }
    SSTab1->addTab(page3, QStringLiteral("帮助"));

    Command5 = new VbCommandButton(QStringLiteral("Command5"), QStringLiteral("确定"), this);
    Command4 = new VbCommandButton(QStringLiteral("Command4"), QStringLiteral("取消"), this);
    Command3 = new VbCommandButton(QStringLiteral("Command3"), QStringLiteral("应用"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(Command5);
    bottom->addWidget(Command4);
    bottom->addWidget(Command3);
    auto* v = new QVBoxLayout(this);
    v->addWidget(SSTab1, 1);
    v->addLayout(bottom);
    resize(480, 420);

    // The Check4 and Check5 clicks are wired so that the two idle options stay mutually exclusive
    // while the user edits.
    connect(Command3, &VbCommandButton::Click, this, [this] { Command3_Click(); });
    connect(Command4, &VbCommandButton::Click, this, [this] { Command4_Click(); });
    connect(Command5, &VbCommandButton::Click, this, [this] { Command5_Click(); });
    connect(Command1, &VbCommandButton::Click, this, [this] { Command1_Click(); });
    connect(Command2, &VbCommandButton::Click, this, [this] { Command2_Click(); });
    connect(Check4, &VbCheckBox::Click, this, [this] { Check4_Click(); });
    connect(Check5, &VbCheckBox::Click, this, [this] { Check5_Click(); });
    connect(Label5, &VbLabel::Click, this, [this] { Label5_Click(); });
    connect(Label12, &VbLabel::Click, this, [this] { Label12_Click(); });
    connect(Label13, &VbLabel::Click, this, [this] { Label13_Click(); });
    connect(lblDescription, &VbLabel::Click, this, [this] { lblDescription_Click(); });
    connect(Label2, &VbLabel::Click, this, [this] { Label2_Click(); });
}

// Fills the controls from the stored settings and the registry store.
// Reads only: opening the dialog writes nothing.
namespace {

// A store file that is there but cannot be read: its values read as their
// defaults, and the load reports it.
bool unreadable(const QString& path)
{
    // A missing file returns false, since its values simply read as defaults. A folder, or a file
    // without read permission, returns true.
    const QFileInfo f(path);
    return f.exists() && (!f.isFile() || !f.isReadable());
}

} // namespace

// The controls start unticked and unselected, so the steps below only ever tick or select.
void CForm_Option::Form_Load()
{
    // Every step runs; the last failure is shown once at the end.
    vb::ErrObject err;
    lblTitle->setCaption(ProgramTitle());
    lblVersion->setCaption(QStringLiteral("版本 %1.%2.%3").arg(VersionMajor).arg(VersionMinor).arg(VersionRevision));

    // List1 was filled from kAssociable in the same order, so row i is kAssociable[i].
    for (int i = 0; i < List1->ListCount(); ++i)
        if (core::AssociationOf(kAssociable[i]).IsOn()) List1->setSelected(i, true);

    // Check3 is absent because autostart is read from the Run value, not from a setting. Check1
    // and Text1 are absent because a typed extension is never stored.
    const struct { const core::SettingKey& setting; VbCheckBox* box; } options[] = {
        {core::kReapplyAssociations, Check2}, {core::kIdleClose, Check4},   {core::kIdlePowerOff, Check5},
        {core::kAutoHide, Check6},            {core::kAlwaysOnTop, Check7}, {core::kStartHidden, Check8},
        {core::kEjectAtListEnd, Check9},      {core::kHarvestEveryItem, Check10},
    };
    for (const auto& o : options)
        if (o.setting.IsOn()) o.box->setValue(vbChecked);

    // Both store checks raise the same error, so one message covers either store or both.
    if (unreadable(SettingsFilePath(ProgramTitle()))) err.Raise(vb::errPathFileAccess);

    // applyOptions writes this path as the Run value and as the desktop autostart entry, so it
    // must be set before any apply.
    AutoStartPath = ExecutablePath();
    if (!core::RegReadString(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, QString()).isEmpty()) Check3->setValue(vbChecked);
    if (unreadable(Registry::instance().filePath())) err.Raise(vb::errPathFileAccess);

    // For example, with the 54 built-in extensions the label reads 54.
    Label10->setCaption(QStringLiteral("共支持播放文件：%1种").arg(List1->ListCount()));
    // Staying on top keeps the dialog, and the boxes refuseExtension shows beside it, above the
    // main window.
    setTopmost(true);
    if (err) core::ShowError(err.Text(), core::ErrorBox::Message(vbCritical));
}

// Prints `text` at the target's position with an edge of light and shadow:
// style 0 engraved (dark grey up and left, white down and right), style 1
// raised (white up and left, dark grey down and right), then the text itself
// in `colour`; any other style prints nothing. The target's position is
// left where the last print put it.
void CForm_Option::Font3D(VbPictureBox& target, const QString& text, int style, int fontSize, long colour)
{
    // With the print position at (10, 20) and style 0, the text prints dark grey at (9, 19), then
    // white at (11, 21), then in `colour` at (10, 20).
    if (style != 0 && style != 1) return;
    constexpr long kDarkGrey = 0x808080;
    constexpr long kWhite = 0xFFFFFF;
    const double x = target.CurrentX;
    const double y = target.CurrentY;
    const struct {
        int d;
        long colour;
    } passes[] = {{-1, style == 0 ? kDarkGrey : kWhite}, {1, style == 0 ? kWhite : kDarkGrey}, {0, colour}};
    for (const auto& pass : passes) {
        target.CurrentX = x + pass.d;
        target.CurrentY = y + pass.d;
        target.ForeColor = pass.colour;
        target.FontSize = fontSize;
        target.Print(text);
    }
}

// Each selected row gets the executable name as its registry default, and only the extensions
// whose write succeeded reach RegisterDesktopHandlers. The stored association settings then follow
// the selection of every row, whether or not its registry write succeeded.
void CForm_Option::applyAssociations()
{
    const QString e = ExecutableName();
    QStringList associated;
    for (int i = 0; i < List1->ListCount(); ++i) {
        if (!List1->Selected(i)) continue;
        if (core::SetRegDefault(HKEY_CLASSES_ROOT, List1->List(i), e)) associated << List1->List(i);
    }
    // The typed extension counts only while Check1 is ticked. A refused extension shows a message
    // but does not stop the listed rows from being applied.
    if (Check1->Value() == vbChecked) {
        const QString typed = Text1->text();
        if (typed.isEmpty()) {
            // Nothing typed: nothing to associate.
        } else if (!IsAcceptableExtension(typed)) {
            refuseExtension(typed, this);
        } else if (core::SetRegDefault(HKEY_CLASSES_ROOT, typed, e)) {
            associated << typed;
        }
    }
    RegisterDesktopHandlers(ExecutablePath(), associated, {});

    for (int i = 0; i < List1->ListCount(); ++i) storeOption(core::AssociationOf(kAssociable[i]), List1->Selected(i));
}

// Most options take effect on the main window at once and are then stored. The idle pair instead
// reaches its receivers through the signal.
void CForm_Option::applyOptions()
{
    core::MainWindowPlace& main = core::Place();

    storeOption(core::kReapplyAssociations, ticked(Check2));

    main.setAutoHide(ticked(Check6));
    storeOption(core::kAutoHide, ticked(Check6));

    main.setTopmost(ticked(Check7));
    storeOption(core::kAlwaysOnTop, ticked(Check7));

    // Check4 and Check5 are kept exclusive by their click handlers, so at most one of them is
    // normally ticked here.
    emit IdleCountdownsChosen(ticked(Check4), ticked(Check5));
    storeOption(core::kIdlePowerOff, ticked(Check5));
    storeOption(core::kIdleClose, ticked(Check4));

    // The Run key always exists on the system the store stands in for.
    Registry::instance().createKey(HKEY_LOCAL_MACHINE, kRunKey);
    // Both branches keep the Run value and the desktop autostart entry in step. Unticking deletes
    // both.
    if (Check3->Value() == vbChecked) {
        core::RegSetOrDeleteString(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, AutoStartPath, true);
        WriteAutostartEntry(kAutostartEntry, AutoStartPath);
    } else {
        core::RegSetOrDeleteString(HKEY_LOCAL_MACHINE, kRunKey, kRunValue, QString(), false);
        RemoveAutostartEntry(kAutostartEntry);
    }

    storeOption(core::kStartHidden, ticked(Check8));
    storeOption(core::kHarvestEveryItem, ticked(Check10));
    storeOption(core::kEjectAtListEnd, ticked(Check9));
}

void CForm_Option::Command3_Click()
{
    // Tab() is the page in front. Command5_Click sets it before each call so that this switch
    // applies the page it means.
    switch (SSTab1->Tab()) {
    case 0: applyAssociations(); break;
    case 1: applyOptions(); break;
    default: break;  // the About and Help pages hold nothing to apply
    }
}

// Hiding and letting events run first makes the dialog vanish before the registry and settings
// writes. Visiting tabs 0 to 2 applies associations and options; tab 2 does nothing and tab 3 is
// never visited.
void CForm_Option::Command5_Click()
{
    hide();
    DoEvents();
    for (int tab = 0; tab <= 2; ++tab) {
        SSTab1->setTab(tab);
        Command3_Click();
    }
    Unload();
}

// Nothing is written, so edits made on any page are lost. The main window slides back in.
void CForm_Option::Command4_Click()
{
    Unload();
    core::Place().slideIn();
}

// Only the selection changes; nothing is stored until Apply or OK.
void CForm_Option::Command1_Click()
{
    for (int i = 0; i < List1->ListCount(); ++i) List1->setSelected(i, true);
}

void CForm_Option::Command2_Click()
{
    for (int i = 0; i < List1->ListCount(); ++i) List1->setSelected(i, false);
}

// Ticking the close countdown clears the power-off one; unticking leaves Check5 as it is.
// Check5_Click mirrors this.
void CForm_Option::Check4_Click()
{
    if (Check4->Value() == vbChecked) Check5->setValue(vbUnchecked);
}

void CForm_Option::Check5_Click()
{
    if (Check5->Value() == vbChecked) Check4->setValue(vbUnchecked);
}

// Each help link opens its own anchor on the maker's help page; the last two lines open the site
// root and a mail address.
void CForm_Option::Label5_Click() { ShellOpen(core::MakerSite + QStringLiteral("/quorvella/INDEX.HTM#1")); }
void CForm_Option::Label12_Click() { ShellOpen(core::MakerSite + QStringLiteral("/quorvella/INDEX.HTM#2")); }
void CForm_Option::Label13_Click() { ShellOpen(core::MakerSite + QStringLiteral("/quorvella/INDEX.HTM#3")); }
void CForm_Option::lblDescription_Click() { ShellOpen(core::MakerSite + u'/'); }
void CForm_Option::Label2_Click() { ShellOpen(QStringLiteral("mailto:") + core::MakerMail); }
