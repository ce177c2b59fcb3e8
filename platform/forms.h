// Windows of the program: each is one global instance, created and loaded on
// first use and destroyed on unload. Unloading never deletes a window under
// a handler that is still running: it is hidden at once, forgotten by its
// accessor, and deleted when control returns to the main event loop.
//
// Declaring a window:
//   class CRealVideo : public VbForm { ... void Form_Load() override; };
//   inline CRealVideo& RealVideo() { return LoadForm<CRealVideo>(); }
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <climits>
#include <functional>

class QEventLoop;

namespace platform {

// Unload modes passed to Form_QueryUnload.
constexpr int vbFormControlMenu = 0;  // closed by the user (window's close button)
constexpr int vbFormCode = 1;         // Unload called from code
constexpr int vbAppWindows = 2;       // the session ends
constexpr int vbAppTaskManager = 3;

// Where (screen pixels) the last mouse button went down in any window of the
// program, as its event gave it; the pointer's position before any press.
QPoint LastMousePressPosition();

class VbForm : public QWidget {
    Q_OBJECT
public:
    explicit VbForm(QWidget* parent = nullptr);
    ~VbForm() override;

    // Position and size of the window in twips (15 to the pixel).
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void setLeft(int twips);
    void setTop(int twips);
    void setWidth(int twips);
    void setHeight(int twips);
    void Move(int left, int top, int width = -1, int height = -1);
    // Width and height of the inside (client area) in twips.
    int ScaleWidth() const;
    int ScaleHeight() const;
    // The frame and title bar that the window's own sizes count (twips):
    // Width() and Height() include them, and setWidth(), setHeight() and
    // Move() take sizes that include them. The window system's real frame
    // lies outside the window and is not counted. None by default.
    void setFrameAllowance(int widthTw, int heightTw);

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& c) { setWindowTitle(c); }

    // 0 normal, 1 minimised, 2 maximised.
    int WindowState() const;
    void setWindowStateVb(int s);

    // Shows the window; modal blocks (processing events) until it hides.
    void Show(bool modal = false);
    void Hide() { hide(); }

    // Unloads the window: runs Form_QueryUnload and Form_Unload (either may
    // cancel), then hides it and schedules its deletion. Returns false when
    // cancelled.
    bool Unload(int mode = vbFormCode);
    bool isUnloaded() const { return unloaded_; }

    // Sets the window topmost or not. The window's native window (and the
    // native windows inside it) stays as it is.
    void setTopmost(bool on);

    // While a window's own long work runs (a wait that processes events), an
    // unload meanwhile hides and forgets the window at once but its deletion
    // waits until the work ends. The work checks isUnloaded() after every
    // pass and stops when it is set.
    //   VbForm::Hold hold(*this);
    class Hold {
    public:
        explicit Hold(VbForm& f) : f_(&f) { ++f.holds_; }
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    private:
        QPointer<VbForm> f_;
    };

    // Called once by the accessor right after creation.
    void runLoad();
    void setForgetter(std::function<void()> f) { forget_ = std::move(f); }

signals:
    void unloaded();

protected:
    virtual void Form_Load() {}
    virtual void Form_QueryUnload(int& cancel, int unloadMode) { (void)cancel; (void)unloadMode; }
    virtual void Form_Unload(int& cancel) { (void)cancel; }
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // Twips accumulators: a position set in twips is read back as set while
    // the window is still at the pixel it was rounded to, so steps smaller
    // than a pixel add up instead of being lost.
    int leftTw_ = 0, leftPx_ = INT_MIN;
    int topTw_ = 0, topPx_ = INT_MIN;
    int frameWidthTw_ = 0, frameHeightTw_ = 0;

    std::function<void()> forget_;
    bool loaded_ = false;
    bool unloaded_ = false;
    bool unloading_ = false;
    int holds_ = 0;
    bool deletePending_ = false;
    QEventLoop* modalLoop_ = nullptr;
    bool topmostPending_ = false;  // the topmost state waits for the window to be on the screen

    void syncTopmostWhenShown();
};

template <class F>
struct FormSlot {
    static inline QPointer<F> instance;
};

// The window's one instance, created and loaded on first use.
template <class F>
F& LoadForm()
{
    F* f = FormSlot<F>::instance.data();
    if (!f) {
        f = new F();
        FormSlot<F>::instance = f;
        f->setForgetter([f] {
            if (FormSlot<F>::instance.data() == f) FormSlot<F>::instance = nullptr;
        });
        f->runLoad();
    }
    return *f;
}

// True while the window exists (was used and not unloaded).
template <class F>
bool FormLoaded()
{
    return !FormSlot<F>::instance.isNull();
}

// The instance when loaded, else nullptr (does not create it).
template <class F>
F* FormIfLoaded()
{
    return FormSlot<F>::instance.data();
}

// Unloads the window when it is loaded. Returns false when it refused.
template <class F>
bool UnloadForm(int mode = vbFormCode)
{
    F* f = FormSlot<F>::instance.data();
    return f ? f->Unload(mode) : true;
}

} // namespace platform
