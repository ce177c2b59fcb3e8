// The language switch of the main window: 选项 › Language › English / 中文
// recaption the menus, the menu-bar labels, the play-list and search buttons,
// the search box and the file-information labels from one section of the
// language file, and remember the choice.
//
// Controls are found by their object names, so the switch does not depend on
// where the window places them. The captions the switch reads but finds
// missing are stored in the file with the text the control shows, all in
// one save: without a language file, the first switch seeds it.
#include "core/fileroutines.h"
#include "core/language.h"
#include "core/settingkeys.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/uilanguage.h"

#include <QHash>
#include <QQueue>

using namespace platform;

namespace {

// The controls the switch captions, in the order it applies them. Three keys
// end in a blank; the language file trims keys, so they name the same
// entries as without it.
const char* const kLanguageKeys[] = {
    "Menu2",
    "Menu_LoadMyFaveate",
    "Menu_Load1",
    "Menu_Load2",
    "Menu_Load3",
    "Menu_Load4",
    "Menu2_LoadFileFromPc",
    "Menu_LoadSelfD",
    "Menu1_AddRealFileWebAdd",
    "Menu_CDrive",
    "Menu_OpenCD",
    "Menu_VCD",
    "Menu_CD",
    "menu播放所有MP3",
    "Menu_搜索『我的文档』和『桌面』",
    "Menu_搜索IE缓存",
    "menu搜索系统缓存",
    "Menu1_AddDir",
    "Menu_SaveMyFavrate",
    "Menu_LoadMyFavrate",
    "Menu1",
    "Menu_Refrash",
    "Menu_Order",
    "Menu1_Order",
    "Menu1_Random",
    "menu移去",
    "Menu1_ClearRepeat",
    "menu_移去所有不存在的文件",
    "Menu2_RemoveSeleFile",
    "Menu_ClearList",
    "Menu1_Find",
    "Menu1_RealDele",
    "Menu_SaveList",
    "Menu_MyFavorate",
    "Menu_MyLove",
    "Menu_nice",
    "Menu_Normal",
    "Menu_Bad",
    "Menu2_SaveList",
    "Menu_SaveToSelfD",
    "Menu5",
    "Menu_FromBeginPlay",
    "Menu_连续播放",
    "menu1_PlayLast",
    "Menu1_PlayNext",
    "Menu1_Play",
    "Menu_RePlay",
    "Menu5_StopContinuPlay",
    "Menu_Voice",
    "Menu_LeftSound",
    "Menu_RightSound",
    "Menu_DoubleSound",
    "Menu_Mute",
    "Menu_Volu",
    "x1",
    "x2",
    "x3",
    "Menu_BeginReListen",
    "Menu_BeginPoint",
    "Menu_EndPoint",
    "Menu_PauseRec",
    "Menu_ConPause",
    "Menu_ClearPauseRec",
    "Menu_ShowPanel",
    "Menu4",
    "Menu_自动选择格式播放",
    "menu_下载网络多媒体文件清单",
    "Menu_监视网页自动提取多媒体链接",
    "menu提取多媒体网址",
    "Menu给作者提建议",
    "Menu_WebPage",
    "Menu3",
    "Menu_EditTipOfDay",
    "Menu_AutoRECPosition",
    "Menu_DisableHide",
    "Menu3_Option",
    "Real选项",
    "Menu_定制皮肤",
    "Menu5_About",
    "Menu5_logout",
    "Label4",
    "Label6",
    "Label7",
    "Label8",
    "Label9",
    "Command9",
    "Command10",
    "Command11",
    "Command5",
    "Command4",
    "Command3",
    "Command2",
    "Command1",
    "Command8",
    "Command7",
    "Text1",
    "lblType ",
    "lblLocation",
    "lblSize",
    "lblCreated ",
    "lblModified",
    "lblAccessed",
    "Label10 ",
    "Label1",
    "Label2",
};

// The first object of each name under the window, nearest first.
QHash<QString, QObject*> objectsByName(QObject* root)
{
    QHash<QString, QObject*> found;
    QQueue<QObject*> queue;
    queue.enqueue(root);
    while (!queue.isEmpty()) {
        for (QObject* child : queue.dequeue()->children()) {
            const QString name = child->objectName();
            if (!name.isEmpty() && !found.contains(name)) found.insert(name, child);
            queue.enqueue(child);
        }
    }
    return found;
}

// The text a control shows as its caption: a menu item's or label's or
// button's caption, a text box's text. Null for any other object.
QString captionOf(QObject* o)
{
    if (auto* m = qobject_cast<VbMenu*>(o)) return m->Caption();
    if (auto* l = qobject_cast<VbLabel*>(o)) return l->Caption();
    if (auto* b = qobject_cast<VbCommandButton*>(o)) return b->Caption();
    if (auto* t = qobject_cast<VbTextBox*>(o)) return t->Text();
    if (auto* f = qobject_cast<VbFrame*>(o)) return f->Caption();
    return QString();
}

bool hasCaption(QObject* o)
{
    return qobject_cast<VbMenu*>(o) || qobject_cast<VbLabel*>(o) || qobject_cast<VbCommandButton*>(o) ||
           qobject_cast<VbTextBox*>(o) || qobject_cast<VbFrame*>(o);
}

void setCaptionOf(QObject* o, const QString& caption)
{
    if (auto* m = qobject_cast<VbMenu*>(o)) {
        m->setCaption(caption);
        return;
    }
    if (auto* t = qobject_cast<VbTextBox*>(o)) {
        t->setTextVb(caption);  // the search box: its text is what the file holds
        return;
    }
    if (auto* l = qobject_cast<VbLabel*>(o)) l->setCaption(caption);
    else if (auto* b = qobject_cast<VbCommandButton*>(o)) b->setCaption(caption);
    else if (auto* f = qobject_cast<VbFrame*>(o)) f->setCaption(caption);
    // A name given to a captioned control follows its caption.
    auto* w = static_cast<QWidget*>(o);
    if (!w->accessibleName().isEmpty()) w->setAccessibleName(QString(caption).remove(u'&'));
}

} // namespace

QStringList CReal::LanguageKeys()
{
    QStringList keys;
    for (const char* k : kLanguageKeys) keys << QString::fromUtf8(k);
    return keys;
}

void CReal::Menu_English_Click() { ApplyLanguage(true); }

void CReal::Menu_Chinese_Click() { ApplyLanguage(false); }

void CReal::ApplyLanguage(bool english)
{
    const QString section = english ? QStringLiteral("ENGLISH") : QStringLiteral("CHINESE");
    core::kEnglish.SaveOn(english);
    // The toolkit's own texts (buttons, dialogs, network errors) and dates follow.
    SetUiLanguage(english ? UiLanguage::English : UiLanguage::Chinese);

    const QHash<QString, QObject*> named = objectsByName(this);
    QList<QObject*> controls;
    QList<QPair<QString, QString>> keysAndCaptions;
    for (const QString& key : LanguageKeys()) {
        QObject* o = named.value(key.trimmed());
        if (!o || !hasCaption(o)) continue;
        controls << o;
        keysAndCaptions << qMakePair(key, captionOf(o));
    }
    const QStringList captions = core::ReadLanguageCaptions(section, keysAndCaptions);
    for (qsizetype i = 0; i < controls.size(); ++i) setCaptionOf(controls[i], captions[i]);
    nameUncaptionedControls(english);

    // The stored-list menus take the favourites' node names, in the language just stored.
    if (core::DiskFileExists(ProgramFile(QStringLiteral("TList.dat")))) Menu_LoadMyFavrate_Click();
    else Menu_SaveMyFavrate_Click();
    调整面板菜单位置();
}

void CReal::connectLanguageMenus()
{
    connect(Menu_English, &VbMenu::Click, this, &CReal::Menu_English_Click);
    connect(Menu_Chinese, &VbMenu::Click, this, &CReal::Menu_Chinese_Click);
}
