// Saves that fail say so. A saver that could not write a file reports the
// file and the reason here, and one place decides how the user sees it: the
// main window holds the text in its status line until the user acts. With no
// handler set (no window, or the program ending unattended), the text goes to
// standard error. Either way the old file is still there: saves are atomic.
#pragma once

#include <QString>
#include <functional>

namespace platform {

// "无法保存“<file>”：<reason>", the reason in the interface's language (reasons.h).
QString SaveFailureText(const QString& file, const QString& reason);

using SaveFailureHandler = std::function<void(const QString& text)>;
// Replaces the handler; an empty one sends the texts to standard error.
void SetSaveFailureHandler(SaveFailureHandler handler);

void ReportSaveFailure(const QString& file, const QString& reason);

// What else the user must know of a file the program keeps (one refused as
// too large, one set aside): shown where failed saves show, and always
// written to standard error too, but never counted as a failed save.
void SetFileNoticeHandler(SaveFailureHandler handler);
void ReportFileNotice(const QString& text);

} // namespace platform
