#include "core/statusline.h"
#include "core/handedin.h"

#include <cstdio>

namespace core {

namespace {

// No main window: nobody reads passing messages, and a failure is printed.
class NoStatusLine final : public StatusLine {
public:
    void show(const QString& text, Tone tone) override
    {
        (void)text;
        (void)tone;
    }
    void hold(const QString& text) override
    {
        std::fprintf(stderr, "quorvella: %s\n", text.toUtf8().constData());
        std::fflush(stderr);
    }
    QString text() const override { return {}; }
    bool holding() const override { return false; }
};

HandedIn<StatusLine, NoStatusLine> g_line;

} // namespace

StatusLine& Status() { return g_line.get(); }

void SetStatusLine(StatusLine* line) { g_line.set(line); }

} // namespace core
