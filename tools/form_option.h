// The options dialog: file associations, the program's options, autostart,
// and the About and Help pages. Apply works on the page the tab control
// shows; OK applies the associations and the options whatever page is in
// front; Cancel closes without applying.
#pragma once

#include "platform/forms.h"
#include "platform/vbcontrols.h"
#include "platform/vbinputs.h"
#include "platform/vboptions.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QString>

class CForm_Option : public platform::VbForm {
    Q_OBJECT
public:
    CForm_Option();

    platform::VbSSTab* SSTab1 = nullptr;
    platform::VbCommandButton* Command5 = nullptr;  // 确定
    platform::VbCommandButton* Command4 = nullptr;  // 取消
    platform::VbCommandButton* Command3 = nullptr;  // 应用

    // ---- tab 0: file associations
    QGroupBox* Frame1 = nullptr;
    platform::VbLabel* Label1 = nullptr;
    platform::VbListBox* List1 = nullptr;  // the associable extensions
    platform::VbCommandButton* Command1 = nullptr;  // 全部选定
    platform::VbCommandButton* Command2 = nullptr;  // 全部移去
    platform::VbCheckBox* Check1 = nullptr;         // 其他:
    QLineEdit* Text1 = nullptr;                     // one more extension
    platform::VbLabel* Label10 = nullptr;           // the count line

    // ---- tab 1: options
    QGroupBox* Frame4 = nullptr;
    platform::VbCheckBox* Check2 = nullptr;
    platform::VbCheckBox* Check3 = nullptr;
    platform::VbCheckBox* Check4 = nullptr;
    platform::VbCheckBox* Check5 = nullptr;
    platform::VbCheckBox* Check6 = nullptr;
    platform::VbCheckBox* Check7 = nullptr;
    platform::VbCheckBox* Check8 = nullptr;
    platform::VbCheckBox* Check9 = nullptr;
    platform::VbCheckBox* Check10 = nullptr;

    // ---- tab 2: about
    QGroupBox* Frame2 = nullptr;
    platform::VbLabel* lblTitle = nullptr;
    platform::VbLabel* lblVersion = nullptr;
    platform::VbLabel* Label4 = nullptr;
    platform::VbLabel* lblDescription = nullptr;
    platform::VbLabel* Label2 = nullptr;

    // ---- tab 3: help
    QGroupBox* Frame5 = nullptr;
    platform::VbLabel* Label5 = nullptr;
    platform::VbLabel* Label12 = nullptr;
    platform::VbLabel* Label13 = nullptr;

    // The program's executable path, as the autostart value holds it.
    QString AutoStartPath;

    void Command3_Click();  // Apply
    void Command5_Click();  // OK
    void Command4_Click();  // Cancel
    void Command1_Click();
    void Command2_Click();
    void Check4_Click();
    void Check5_Click();
    void Label5_Click();
    void Label12_Click();
    void Label13_Click();
    void lblDescription_Click();
    void Label2_Click();

    // Prints a text engraved (style 0) or raised (style 1) on a picture box.
    static void Font3D(platform::VbPictureBox& target, const QString& text, int style, int fontSize, long colour);

signals:
    // The options were applied: the main window's two idle countdowns (the
    // program closes, or the computer powers off, after some idle minutes)
    // are armed as ticked; at most one runs, and with both ticked the close wins.
    void IdleCountdownsChosen(bool close, bool powerOff);

protected:
    void Form_Load() override;

private:
    void buildControls();
    void applyAssociations();
    void applyOptions();
};

inline CForm_Option& Form_Option() { return platform::LoadForm<CForm_Option>(); }
