// The VCD cutter: the user picks a byte range of a film file while it plays
// in the Windows Media window (the play position as a share of the length
// gives the offset) and copies it into a clip file of its own (CopyVcdRange,
// players/cutvcd.h).
#pragma once

#include "platform/forms.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace platform {
class VbCommandButton;
class VbCommonDialog;
class VbLabel;
class VbProgressBar;
class VbTextBox;
}

class CForm_CutVCD : public platform::VbForm {
    Q_OBJECT
public:
    CForm_CutVCD();
    ~CForm_CutVCD() override;

    platform::VbLabel* Label1 = nullptr;  // "影音文件名称:"
    platform::VbTextBox* Text1 = nullptr; // source file
    platform::VbLabel* Label2 = nullptr;  // "影音文件总长度:"
    platform::VbLabel* Label6 = nullptr;  // the source's size
    platform::VbLabel* Label3 = nullptr;  // "截取起始位置:"
    platform::VbTextBox* Text2 = nullptr; // start, a byte offset
    platform::VbLabel* Label4 = nullptr;  // "截取长度:"
    platform::VbTextBox* Text3 = nullptr; // length in bytes
    platform::VbLabel* Label5 = nullptr;  // "截取后文件保存路径:"
    platform::VbTextBox* Text4 = nullptr; // target file
    platform::VbLabel* Label7 = nullptr;  // the hint line
    platform::VbCommandButton* Command1 = nullptr;  // "浏览(＊.dat)"
    platform::VbCommandButton* Command2 = nullptr;  // "保存为(＊.dat)"
    platform::VbCommandButton* Command3 = nullptr;  // "开始截取"
    platform::VbCommandButton* Command4 = nullptr;  // "获取截取起点"
    platform::VbCommandButton* Command5 = nullptr;  // "获取截取终点"
    platform::VbCommandButton* Command6 = nullptr;  // "关闭"
    platform::VbCommonDialog* Cog1 = nullptr;
    platform::VbProgressBar* Ba1 = nullptr;         // 0 .. the number of blocks

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();

    // A field's whole number >= 0, none for anything else (blanks around it are allowed).
    static std::optional<int64_t> FieldNumber(const QString& text);

protected:
    void Form_Load() override;

private:
    void buildControls();
    // The Windows Media clip's play position as a byte offset of its file;
    // none without a clip or a length.
    std::optional<double> playedOffset() const;
    bool cutting_ = false;
};

// The cutter, created (hidden) and loaded on first use.
CForm_CutVCD& Form_CutVCD();
