// The small dialogs of the player controls: the media player's options, the
// RealPlayer's preferences, and the statistics of a clip. Each works on the
// control's engine directly: what the user changes takes effect at once.
#pragma once

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSlider;
class QSpinBox;

namespace players {

class MediaPlayerControl;
class MpvEngine;
class RealPlayerControl;

// Shows a control's dialog modeless, on top, and brings it forward.
void ShowPlayerDialog(QWidget* dialog);

class MediaOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit MediaOptionsDialog(MediaPlayerControl* control);

    QSlider* volume() const { return volume_; }
    QSlider* balance() const { return balance_; }
    QComboBox* rate() const { return rate_; }
    QCheckBox* fullScreen() const { return fullScreen_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void load();
    MediaPlayerControl* control_;
    QSlider* volume_;
    QSlider* balance_;
    QComboBox* rate_;
    QCheckBox* fullScreen_;
    QLabel* volumeText_;
    QLabel* balanceText_;
    bool loading_ = false;
};

class RealPreferencesDialog : public QDialog {
    Q_OBJECT
public:
    explicit RealPreferencesDialog(RealPlayerControl* control);

    QSlider* volume() const { return volume_; }
    QCheckBox* mute() const { return mute_; }
    QSpinBox* networkTimeout() const { return timeout_; }
    QDoubleSpinBox* bufferSeconds() const { return buffer_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void load();
    RealPlayerControl* control_;
    QSlider* volume_;
    QLabel* volumeText_;
    QCheckBox* mute_;
    QSpinBox* timeout_;
    QDoubleSpinBox* buffer_;
    bool loading_ = false;
};

class PlayerStatisticsDialog : public QDialog {
    Q_OBJECT
public:
    PlayerStatisticsDialog(MpvEngine* engine, QWidget* owner);

    // The figures as shown ("name: value" lines), refreshed every second.
    QString text() const;
    void refresh();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    MpvEngine* engine_;
    QLabel* figures_;
    QTimer timer_;
};

} // namespace players
