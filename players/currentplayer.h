// The player of the current kind, as the main window and the mixer command
// it: one adapter per player window (the CD window, the RealPlayer window,
// the Windows Media window) behind one small interface, so that a routine
// asks CurrentPlayer() instead of comparing CurrentPlayerKind itself. Only
// the play routine, which chooses the kind, and PlayerOfKind() name kinds.
//
// The commands load the window when it is not there, as a click on the
// window's own button would; what must not bring a window back asks
// isLoaded() first (a window that is not there holds no file). A kind
// without a player (none yet, an unknown one) has an adapter that does
// nothing.
//
// Each window keeps its own end-of-item rule; none lives here.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace players {

class Player {
public:
    virtual ~Player() = default;

    // Its window is there; nothing here loads it.
    virtual bool isLoaded() const = 0;
    // Unloads its window.
    virtual void unload() = 0;

    // ---- the transport
    // Plays on where a pause left the clip.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops playback; the RealPlayer is given 0.3 s, events running, to let go.
    virtual void stop() = 0;
    // Stops the player when its window is there, so that it lets go of its file.
    void release()
    {
        if (isLoaded()) stop();
    }
    virtual void previous() = 0;
    virtual void fullScreen() = 0;
    virtual void originalSize() = 0;
    // The program ends while the player plays or is paused: the RealPlayer
    // stops (when its window is there) and is given half a second, events
    // running, unless the exit is unattended.
    virtual void stopForExit() = 0;

    // ---- positions, in the player's own unit: ms for the RealPlayer,
    // seconds for Windows Media. The CD window has none.
    bool seeks() const { return unitsPerSecond_ > 0; }
    double unitsPerSecond() const { return unitsPerSecond_; }
    virtual double position() = 0;
    // Goes to a position (the RealPlayer rounds it to the whole ms).
    virtual void seek(double position) = 0;
    // The same once the clip just handed over is open; a clip replaced
    // meanwhile by another is not sought.
    virtual void seekWhenOpen(double position) = 0;
    // The clip's length in seconds as the seek bar runs over it; none while
    // there is nothing to seek in (Windows Media before it knows the length).
    virtual std::optional<double> seekBarLength() = 0;
    // Starts the clip it was handed; a paused one plays on.
    virtual void start() = 0;

    // ---- resume points
    // The local file the clip comes from; none for a clip from the network.
    virtual std::optional<QString> localFile() = 0;
    // Hands a local file to the player; false when the window went while
    // the file opened.
    virtual bool openFile(const QString& file) = 0;
    // Captions its window.
    virtual void setTitle(const QString& title) = 0;

    // ---- web programmes
    // The player takes a programme straight from its address, outside the play list.
    virtual bool playsAddresses() const = 0;
    // Plays it there; the window of the other player goes.
    virtual void playAddress(const QString& address) = 0;

    // ---- the mixer
    // A row of its own in the mixer: volume, mute, statistics (the RealPlayer).
    virtual bool hasMixerRow() const = 0;
    virtual int16_t volume() = 0;
    virtual void setMuted(bool on) = 0;
    virtual void showStatistics() = 0;

protected:
    explicit Player(double unitsPerSecond) : unitsPerSecond_(unitsPerSecond) {}

private:
    double unitsPerSecond_;
};

// The player of a kind (core::PK_CD, PK_REAL, PK_WMA); one that does
// nothing for any other text.
Player& PlayerOfKind(const QString& kind);
// The player of CurrentPlayerKind.
Player& CurrentPlayer();

} // namespace players
