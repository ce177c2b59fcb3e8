// The small dialogs that edit the play list: add a web address, rename or
// delete the file behind an entry, edit a web entry, remove one file type.
#pragma once

#include "platform/forms.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"

#include <QSize>
#include <QString>
#include <initializer_list>

namespace platform {
class VbProgressBar;
}

// A dialog of the play list: rows of controls above its OK and cancel buttons.
class CPlayListDialog : public platform::VbForm {
    Q_OBJECT
public:
    using platform::VbForm::VbForm;
    platform::VbCommandButton* Command1 = nullptr;  // OK
    platform::VbCommandButton* Command2 = nullptr;  // cancel or close: only unloads the dialog
    virtual void Command1_Click() = 0;

protected:
    // The rows from top to bottom. A row of one control gives it the whole
    // width; in a row of more, the second takes what the others leave.
    using Rows = std::initializer_list<std::initializer_list<QWidget*>>;
    // Lays the dialog out as `rows` above its two buttons, at the bottom
    // right, and gives it `designSize` (twips).
    void layOut(Rows rows, const char* ok, const char* cancel, QSize designSize);
};

// A dialog that goes away when another window takes the activation.
class CTransientDialog : public CPlayListDialog {
    Q_OBJECT
public:
    using CPlayListDialog::CPlayListDialog;

protected:
    bool event(QEvent* e) override;
    // Escape closes the dialog as its cancel button does.
    void keyPressEvent(QKeyEvent* e) override;
    // Enter in `box` works as a click on `ok`.
    void confirmsWith(QLineEdit* box, platform::VbCommandButton* ok);
};

// A dialog that acts on the play-list entry chosen when it opened.
class CEntryDialog : public CTransientDialog {
    Q_OBJECT
public:
    using CTransientDialog::CTransientDialog;
    int EntryIndex = -1;  // where the entry stood when the dialog opened
    QString EntryPath;

protected:
    // Takes the chosen entry of the play list; its load runs this.
    void takeChosenEntry();
    // Where the entry stands now: EntryIndex when it still holds EntryPath,
    // else the first entry that holds exactly EntryPath, else -1.
    int openedEntry() const;
    // Puts `entry` in the place of the entry, wherever the list moved it.
    void replaceOpenedEntry(const QString& entry);
};

// Adds a typed or copied address at the top of the play list and plays it.
class CAddRealWebAddr : public CTransientDialog {
    Q_OBJECT
public:
    CAddRealWebAddr();
    platform::VbLabel* Label1 = nullptr;
    platform::VbTextBox* Text1 = nullptr;
    platform::VbLabel* Label2 = nullptr;  // error line
    void Command1_Click() override;

protected:
    void Form_Load() override;
};

// Renames the local file behind the selected play-list entry.
class CRealReName : public CEntryDialog {
    Q_OBJECT
public:
    CRealReName();
    platform::VbLabel* Label1 = nullptr;
    platform::VbLabel* Label3 = nullptr;  // old name
    platform::VbLabel* Label2 = nullptr;
    platform::VbTextBox* Text1 = nullptr; // new name, without the extension
    platform::VbLabel* Label4 = nullptr;  // the extension, kept
    QString EntryBase;
    void Command1_Click() override;

protected:
    void Form_Load() override;
};

// Edits the address part and the name of the selected web entry.
class CReNameWebFileName_Real : public CEntryDialog {
    Q_OBJECT
public:
    CReNameWebFileName_Real();
    platform::VbLabel* Label1 = nullptr;
    platform::VbLabel* Label3 = nullptr;
    platform::VbLabel* Label2 = nullptr;
    platform::VbTextBox* Text1 = nullptr;
    platform::VbLabel* Label4 = nullptr;
    platform::VbLabel* Label5 = nullptr;
    platform::VbLabel* Label6 = nullptr;  // old address part
    platform::VbLabel* Label7 = nullptr;
    platform::VbTextBox* Text2 = nullptr; // new address part
    QString EntryBase;
    void Command1_Click() override;

protected:
    void Form_Load() override;
};

// Deletes the local file behind the selected entry, after confirmation.
class CRealDelForm : public CEntryDialog {
    Q_OBJECT
public:
    CRealDelForm();
    platform::VbLabel* Label2 = nullptr;
    platform::VbLabel* Label1 = nullptr;  // the path
    void Command1_Click() override;

protected:
    void Form_Load() override;
};

// Removes every play-list entry of one extension.
class CMoveFileType : public CPlayListDialog {
    Q_OBJECT
public:
    CMoveFileType();
    platform::VbLabel* Label1 = nullptr;
    platform::VbListBox* List1 = nullptr;  // the extensions, without dots
    platform::VbLabel* Label2 = nullptr;
    platform::VbLabel* Label3 = nullptr;
    platform::VbProgressBar* ProgressBar1 = nullptr;
    void Command1_Click() override;

protected:
    void Form_Load() override;
};

inline CAddRealWebAddr& AddRealWebAddr() { return platform::LoadForm<CAddRealWebAddr>(); }
inline CRealReName& RealReName() { return platform::LoadForm<CRealReName>(); }
inline CReNameWebFileName_Real& ReNameWebFileName_Real() { return platform::LoadForm<CReNameWebFileName_Real>(); }
inline CRealDelForm& RealDelForm() { return platform::LoadForm<CRealDelForm>(); }
inline CMoveFileType& MoveFileType() { return platform::LoadForm<CMoveFileType>(); }
