/*
 * Sends save failures and file notices to the user through two process-wide handlers, falling back
 * to standard error.
 */
#include "platform/savefailure.h"
#include "platform/reasons.h"

#include <QDir>
#include <cstdio>

namespace platform {

namespace {
SaveFailureHandler& handler()
{
    static SaveFailureHandler h;
    return h;
}

SaveFailureHandler& noticeHandler()
{
    static SaveFailureHandler h;
    return h;
}

void toStandardError(const QString& text)
{
    std::fprintf(stderr, "quorvella: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}
} // namespace

QString SaveFailureText(const QString& file, const QString& reason)
{
    // The reason passes through ReasonText, so it follows the interface language, while the
    // surrounding words are always Chinese.
    return QStringLiteral("无法保存“") + QDir::toNativeSeparators(file) + QStringLiteral("”：") + ReasonText(reason);
}

void SetSaveFailureHandler(SaveFailureHandler h) { handler() = std::move(h); }

void ReportSaveFailure(const QString& file, const QString& reason)
{
    const QString text = SaveFailureText(file, reason);
    if (handler()) {
        handler()(text);
        return;
    }
    toStandardError(text);
}

void SetFileNoticeHandler(SaveFailureHandler h) { noticeHandler() = std::move(h); }

// A notice always reaches standard error, even when a handler is also set.
void ReportFileNotice(const QString& text)
{
    toStandardError(text);
    if (noticeHandler()) noticeHandler()(text);
}

} // namespace platform
