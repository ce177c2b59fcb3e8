// The small dialogs that edit the play list: add a web address, rename or
// delete the file behind an entry, edit a web entry, remove one file type.
#pragma once

#include "platform/forms.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"

#include <QString>

namespace platform {
class VbProgressBar;
}

// A dialog that goes away when another window takes the activation.
class CTransientDialog : public platform::VbForm {
    Q_OBJECT
public:
    using platform::VbForm::VbForm;

protected:
    bool event(QEvent* e) override;
    // Escape closes the dialog as its cancel button does.
    void keyPressEvent(QKeyEvent* e) override;
    // Enter in `box` works as a click on `ok`.
    void confirmsWith(QLineEdit* box, platform::VbCommandButton* ok);
};

// Adds a typed or copied address at the top of the play list and plays it.
class CAddRealWebAddr : public CTransientDialog {
    Q_OBJECT
public:
    CAddRealWebAddr();
    platform::VbLabel* Label1 = nullptr;
    platform::VbTextBox* Text1 = nullptr;
    platform::VbLabel* Label2 = nullptr;  // error line
    platform::VbCommandButton* Command1 = nullptr;
    platform::VbCommandButton* Command2 = nullptr;
    void Command1_Click();

protected:
    void Form_Load() override;
};

// Renames the local file behind the selected play-list entry.
class CRealReName : public CTransientDialog {
    Q_OBJECT
public:
    CRealReName();
    platform::VbLabel* Label1 = nullptr;
    platform::VbLabel* Label3 = nullptr;  // old name
    platform::VbLabel* Label2 = nullptr;
    platform::VbTextBox* Text1 = nullptr; // new name, without the extension
    platform::VbLabel* Label4 = nullptr;  // the extension, kept
    platform::VbCommandButton* Command1 = nullptr;
    platform::VbCommandButton* Command2 = nullptr;
    int EntryIndex = -1;
    QString EntryPath;
    QString EntryBase;
    void Command1_Click();

protected:
    void Form_Load() override;
};

// Edits the address part and the name of the selected web entry.
class CReNameWebFileName_Real : public CTransientDialog {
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
    platform::VbCommandButton* Command1 = nullptr;
    platform::VbCommandButton* Command2 = nullptr;
    int EntryIndex = -1;
    QString EntryPath;
    QString EntryBase;
    void Command1_Click();

protected:
    void Form_Load() override;
};

// Deletes the local file behind the selected entry, after confirmation.
class CRealDelForm : public CTransientDialog {
    Q_OBJECT
public:
    CRealDelForm();
    platform::VbLabel* Label2 = nullptr;
    platform::VbLabel* Label1 = nullptr;  // the path
    platform::VbCommandButton* Command1 = nullptr;
    platform::VbCommandButton* Command2 = nullptr;
    int EntryIndex = -1;  // the entry confirmed, where it stood when the dialog opened
    QString EntryPath;
    void Command1_Click();

protected:
    void Form_Load() override;
};

// Removes every play-list entry of one extension.
class CMoveFileType : public platform::VbForm {
    Q_OBJECT
public:
    CMoveFileType();
    platform::VbLabel* Label1 = nullptr;
    platform::VbListBox* List1 = nullptr;  // the extensions, without dots
    platform::VbLabel* Label2 = nullptr;
    platform::VbLabel* Label3 = nullptr;
    platform::VbProgressBar* ProgressBar1 = nullptr;
    platform::VbCommandButton* Command1 = nullptr;
    platform::VbCommandButton* Command2 = nullptr;
    void Command1_Click();

protected:
    void Form_Load() override;
};

inline CAddRealWebAddr& AddRealWebAddr() { return platform::LoadForm<CAddRealWebAddr>(); }
inline CRealReName& RealReName() { return platform::LoadForm<CRealReName>(); }
inline CReNameWebFileName_Real& ReNameWebFileName_Real() { return platform::LoadForm<CReNameWebFileName_Real>(); }
inline CRealDelForm& RealDelForm() { return platform::LoadForm<CRealDelForm>(); }
inline CMoveFileType& MoveFileType() { return platform::LoadForm<CMoveFileType>(); }

// Where the entry a dialog opened on stands now: `index` when it still holds
// `text`, else the first entry that holds exactly `text`, else -1.
int FindOpenedEntry(const platform::VbListBox* list, int index, const QString& text);
