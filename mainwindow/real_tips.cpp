// Tips for the status line: the lines of TipOfDay.TXT and four built-in
// lines, one of which the status-line timer shows at a time.
#include "core/fileroutines.h"
#include "core/makerinfo.h"
#include "mainwindow/real.h"
#include "platform/progfolder.h"
#include "platform/textcodec.h"
#include "platform/vbrnd.h"
#include "platform/vbstr.h"
#include "platform/wholefile.h"

#include <QFileInfo>
#include <QUrl>
#include <algorithm>

using namespace platform;

bool CReal::LoadTips(const QString& path, int* readError)
{
    if (readError) *readError = 0;
    if (path.isEmpty()) return false;
    const QString file = ResolveCaseBlind(path);
    if (!core::LocalItemExists(file)) return false;
    // Only a normal file counts: a hidden one is as good as missing.
    const QFileInfo fi(core::LocalPathOf(file));
    if (!fi.isFile() || fi.isHidden()) return false;

    QStringList lines;
    // One too large to read counts as a file without tips; the status line says which it is.
    if (!ReadAnsiLines(fi.absoluteFilePath(), &lines) && !IsTooLargeToRead(fi.absoluteFilePath())) {
        if (readError) *readError = 70;  // permission denied
        return false;
    }
    for (const QString& line : lines)
        if (!vb::Trim(line).isEmpty()) Tips << line;

    const qsizetype n = Tips.size();
    const auto pick = static_cast<qsizetype>(static_cast<double>(vb::Rnd()) * static_cast<double>(n));
    TipIndex = static_cast<int32_t>(std::min<qsizetype>(pick, std::max<qsizetype>(n - 1, 0)) + 1);
    if (n > 0) ShowStatus(Tips[TipIndex - 1]);
    return true;
}

// Each short enough to stand whole in the status line, which shows a text
// wider than itself with both ends cut off.
void CReal::LoadReal_Tips()
{
    Tips << QStringLiteral("双击点歌单中某个文件可以播放该文件")
         << QStringLiteral("作者 Brontavel，欢迎提建议！")
         << QStringLiteral("下载新版：") + QUrl(core::MakerSite).host()
         << QStringLiteral("邮件 ") + core::MakerMail;
}
