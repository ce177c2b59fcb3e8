// The main window `real`: the play list, the favourites tree, the status
// line and the transport. One instance for the process, reached through real().
//
// The window is split by concern over several source files; each adds its
// controls and procedures to the sections below.
#pragma once

#include "platform/forms.h"
#include "platform/vbcontrols.h"

#include <QString>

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

    // ---- play list and its display twin
    platform::VbListBox* List1 = nullptr;  // full path or address per entry
    platform::VbListBox* List3 = nullptr;  // display names, index for index

    // ---- favourites tree
    platform::VbTreeView* TreeView1 = nullptr;

    // ---- stored-list menus (captioned from the favourites file)
    platform::VbMenu* Menu_LoadMyFaveate = nullptr;  // load sub-menu
    platform::VbMenu* Menu_Load1 = nullptr;
    platform::VbMenu* Menu_Load2 = nullptr;
    platform::VbMenu* Menu_Load3 = nullptr;
    platform::VbMenu* Menu_Load4 = nullptr;
    platform::VbMenu* Menu2_LoadFileFromPc = nullptr;
    platform::VbMenu* Menu_LoadSelfD = nullptr;
    platform::VbMenu* Menu_MyFavorate = nullptr;  // save sub-menu
    platform::VbMenu* Menu_MyLove = nullptr;
    platform::VbMenu* Menu_nice = nullptr;
    platform::VbMenu* Menu_Normal = nullptr;
    platform::VbMenu* Menu_Bad = nullptr;
    platform::VbMenu* Menu2_SaveList = nullptr;
    platform::VbMenu* Menu_SaveToSelfD = nullptr;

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

protected:
    void Form_Load() override;
    void Form_Unload(int& cancel) override;

private:
    void buildControls();
    void buildStoredListMenus();
    void connectListFileMenus();
    bool appendToListFile(int n, const QStringList& entries);
};

// The main window, created and loaded on first use.
CReal& real();
