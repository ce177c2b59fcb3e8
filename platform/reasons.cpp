/*
 * Translates failure reasons from their English sources into the interface's language through one
 * table of English and Chinese pairs. find normalises a text and matches it against either column,
 * so a reason that is already translated passes through ReasonText unchanged. SystemReason asks
 * strerror in the C locale, so the lookup sees English words whatever language the system uses.
 * FileReason turns a missing file whose folder is also missing into a reason that names the
 * folder, and otherwise falls back to SystemReason. The interface language is read on every call,
 * so switching it takes effect at once.
 */
#include "platform/reasons.h"
#include "platform/uilanguage.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace platform {

namespace {

// One reason in both languages, as UTF-8 literals that are converted on each lookup.
struct Reason {
    const char* english;
    const char* chinese;
};

// The English texts are the sources' own words, as they give them.
constexpr Reason kReasons[] = {
    // The C library (strerror), also inside the toolkit's file errors.
    {"No such file or directory", "文件或文件夹不存在"},
    {"Permission denied", "没有访问权限"},
    {"Operation not permitted", "不允许这样操作"},
    {"Read-only file system", "文件系统是只读的"},
    {"No space left on device", "磁盘空间不足"},
    {"Disk quota exceeded", "超出了磁盘配额"},
    {"File too large", "文件太大"},
    {"Is a directory", "这是一个文件夹"},
    {"Not a directory", "路径中有一项不是文件夹"},
    {"File exists", "文件已经存在"},
    {"Directory not empty", "文件夹不是空的"},
    {"Input/output error", "读写设备时出错"},
    {"File name too long", "文件名太长"},
    {"Too many levels of symbolic links", "符号链接的层次太多"},
    {"Too many open files", "打开的文件太多"},
    {"Device or resource busy", "设备正忙"},
    {"No medium found", "驱动器中没有光盘"},
    {"No such device", "没有这个设备"},
    {"Invalid argument", "参数无效"},
    {"Stale file handle", "文件已失效"},
    {"Unknown error", "未知错误"},
    // The program's own file checks.
    {"not a regular file", "不是普通文件"},
    {"locked by another copy of the program", "被程序的另一个副本锁定"},
    // libmpv (mpv_error_string).
    {"unrecognized file format", "无法识别的文件格式"},
    {"no audio or video data played", "文件中没有可以播放的声音或图像"},
    {"loading failed", "无法打开该文件或地址"},
    {"audio output initialization failed", "无法打开声音输出"},
    {"video output initialization failed", "无法打开图像输出"},
    // The playing engine's own.
    {"no file to play", "没有指定要播放的文件"},
    {"unsupported protocol", "不支持的协议"},
    {"unsupported protocol: %1", "不支持的协议：%1"},
    {"file not found: %1", "文件不存在：%1"},
    {"not a regular file: %1", "不是普通文件：%1"},
    {"the playing engine could not start", "播放引擎无法启动"},
    {"the MIDI synthesizer could not start", "MIDI合成器无法启动"},
    {"no MIDI sound font", "没有可用的MIDI音色库"},
    // The MIDI reader and the synthesizer's check of a file.
    {"not a MIDI file", "不是有效的MIDI文件"},
    {"damaged MIDI header", "不是有效的MIDI文件：文件头已损坏"},
    {"MIDI file without tracks", "不是有效的MIDI文件：没有音轨"},
    {"FluidSynth cannot read it", "不是有效的MIDI文件：合成器无法读取"},
    // Folders (FileReason).
    {"folder “%1” does not exist", "文件夹“%1”不存在"},
    {"folder “%1” belongs to another user", "文件夹“%1”属于另一个用户"},
};

bool chinese() { return CurrentUiLanguage() == UiLanguage::Chinese; }

QString inUiLanguage(const Reason& r) { return QString::fromUtf8(chinese() ? r.chinese : r.english); }

// A linear scan of the table: the English column is compared without regard to case, the Chinese
// column exactly.
const Reason* find(const QString& text)
{
    QString key = text.trimmed();
    // Only one closing full stop is dropped. " Permission denied. " is trimmed, loses its final
    // stop and then matches "Permission denied".
    if (key.endsWith(u'.') || key.endsWith(u'。')) key.chop(1);
    for (const Reason& r : kReasons)
        if (key.compare(QString::fromUtf8(r.english), Qt::CaseInsensitive) == 0 || key == QString::fromUtf8(r.chinese))
            return &r;
    return nullptr;
}

// strerror in the C locale: the English words the table knows, whatever
// language the system speaks.
QString englishSystemText(int error)
{
    // The C locale is made once and kept for the life of the process. If newlocale fails, plain
    // strerror answers in the current locale, and the table may then find no match.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return QString::fromLocal8Bit(c ? ::strerror_l(error, c) : std::strerror(error));
}

} // namespace

QString ReasonText(const QString& reason)
{
    const Reason* r = find(reason);
    return r ? inUiLanguage(*r) : reason;
}

QString SystemReason(int error)
{
    // An error number the table does not know is given as the system's own words in a Chinese
    // interface, and as the C-locale English text otherwise.
    if (const Reason* r = find(englishSystemText(error))) return inUiLanguage(*r);
    return chinese() ? QString::fromLocal8Bit(std::strerror(error)) : englishSystemText(error);
}

QString FileReason(int error, const QString& path)
{
    // Only a missing folder changes the answer: "/media/vcd/a.dat" with no "/media/vcd" names that
    // folder with native separators. A missing file in an existing folder goes to SystemReason.
    if (error == ENOENT && !path.isEmpty()) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo(folder).isDir())
            return ReasonText(QStringLiteral("folder “%1” does not exist")).arg(QDir::toNativeSeparators(folder));
    }
    return SystemReason(error);
}

QString ReasonWithDetails(const QString& reason, const QString& details)
{
    // Empty details leave the reason alone, with no empty parentheses.
    return details.isEmpty() ? reason : reason + QStringLiteral(" (") + details + u')';
}

} // namespace platform
