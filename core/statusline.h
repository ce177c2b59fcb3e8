// The status line as every window writes it. The line is the main window's
// Label5; the main window hands its implementation in when it is built, and
// every status text of the program goes through show() or hold(). So the
// line's colours and timing rules live in one place, the main window's
// implementation, and so would anything added later that wants to see every
// message (a log, a probe, a spoken announcement).
#pragma once

#include <QString>

namespace core {

class StatusLine {
public:
    virtual ~StatusLine() = default;

    // The colour a message is written in. The line keeps a colour until a
    // message names another one, or until the next status-line cycle turns
    // it back to Plain.
    enum class Tone {
        Kept,      // as the line is
        Plain,     // black, the cycle's own colour
        PowerOff,  // red: the countdown to a power-off
        Close,     // blue: the countdown to the program's close
        Hint,      // yellow: what a drag or a drop can do
    };

    // A passing message; the next one replaces it. While a held failure
    // shows, passing messages are passed over.
    virtual void show(const QString& text, Tone tone = Tone::Kept) = 0;
    // A failure that must not flash by: it stays until the user presses a
    // key or a mouse button in any window of the program.
    virtual void hold(const QString& text) = 0;
    // What the line shows now, and whether that is a held failure.
    virtual QString text() const = 0;
    virtual bool holding() const = 0;
};

// The program's status line. Until a main window has handed one in (and
// while none is loaded), passing messages go nowhere and held failures go
// to standard error.
StatusLine& Status();
// Hands the status line in; nullptr takes it back.
void SetStatusLine(StatusLine* line);

} // namespace core
