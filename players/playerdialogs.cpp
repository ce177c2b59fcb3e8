/*
 * Builds three always-on-top dialogs that act directly on a player: MediaOptionsDialog on a
 * MediaPlayerControl, RealPreferencesDialog on a RealPlayerControl and its engine, and
 * PlayerStatisticsDialog, which only reads an MpvEngine. Both settings dialogs follow one pattern.
 * load() copies the control's current values into the widgets while loading_ is set. Each widget's
 * change handler forwards the new value to the control only when loading_ is clear, so filling the
 * widgets never writes back. load() runs at construction and again on every show, so a reopened
 * dialog reflects changes made elsewhere. The statistics dialog refreshes at construction and on
 * show, then once a second from a timer that runs only while it is visible.
 */
#include "players/playerdialogs.h"

#include "core/fileroutines.h"
#include "players/mediaplayercontrol.h"
#include "players/mpvengine.h"
#include "players/realplayercontrol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace players {

namespace {

// The page step is ten single steps, so a step of 100 gives a page step of 1000. The slider has no
// parent until a layout places it in a widget.
QSlider* horizontalSlider(int min, int max, int step)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(min, max);
    s->setSingleStep(step);
    s->setPageStep(step * 10);
    s->setMinimumWidth(180);
    return s;
}

// The stretch factor 1 gives the slider all spare width, while the readout label keeps at least 70
// pixels for texts such as "-12.5 dB".
QWidget* row(QSlider* s, QLabel* text)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(s, 1);
    text->setMinimumWidth(70);
    l->addWidget(text);
    return w;
}

// The button only hides the dialog and does not destroy it, so the owner can show the same
// instance again with its widgets intact.
QDialogButtonBox* closeButton(QDialog* d)
{
    auto* box = new QDialogButtonBox;
    QPushButton* close = box->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::hide);
    return box;
}

// Values are hundredths of a decibel, so -1250 shows as "-12.5 dB". Anything at or below kMpSilent
// shows the mute word instead of a number.
QString decibels(int hundredths)
{
    if (hundredths <= kMpSilent) return QStringLiteral("静音");
    return QStringLiteral("%1 dB").arg(hundredths / 100.0, 0, 'f', 1);
}

// Negative means left and positive means right. The magnitude goes through decibels() as a
// non-positive value and then loses its minus sign, so 300 gives the right-side word followed by
// "3.0 dB". A magnitude that reaches kMpSilent gives the mute word after the side word.
QString balanceText(int b)
{
    if (b == 0) return QStringLiteral("居中");
    return (b < 0 ? QStringLiteral("左 ") : QStringLiteral("右 ")) + decibels(-std::abs(b)).remove(u'-');
}

} // namespace

// Null is ignored. raise() and activateWindow() bring a dialog that is already open in front of
// other windows.
void ShowPlayerDialog(QWidget* dialog)
{
    if (!dialog) return;
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// ------------------------------------------------------------------ media player options

MediaOptionsDialog::MediaOptionsDialog(MediaPlayerControl* control)
    : QDialog(control, Qt::Dialog | Qt::WindowStaysOnTopHint), control_(control)
{
    setObjectName(QStringLiteral("MediaPlayerOptions"));
    setWindowTitle(QStringLiteral("媒体播放器选项"));
    // Volume runs from kMpSilent up to 0 in hundredths of a dB, one step being 1 dB. Balance spans
    // kMpBalanceLeft..kMpBalanceRight with the same step.
    volume_ = horizontalSlider(kMpSilent, 0, 100);
    balance_ = horizontalSlider(kMpBalanceLeft, kMpBalanceRight, 100);
    volumeText_ = new QLabel;
    balanceText_ = new QLabel;
    rate_ = new QComboBox;
    // Each entry stores its rate as item data. The handler and load() read that data, never the
    // label.
    for (double r : {0.5, 1.0, 1.5, 2.0}) rate_->addItem(QStringLiteral("%1 倍").arg(r), r);
    fullScreen_ = new QCheckBox(QStringLiteral("全屏幕播放"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("音量"), row(volume_, volumeText_));
    form->addRow(QStringLiteral("平衡"), row(balance_, balanceText_));
    form->addRow(QStringLiteral("播放速度"), rate_);
    form->addRow(QString(), fullScreen_);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(closeButton(this));

    // Every handler updates its readout label even while loading, so the labels are right after
    // load(). Only the write to the control waits for loading_ to be clear.
    connect(volume_, &QSlider::valueChanged, this, [this](int v) {
        volumeText_->setText(decibels(v));
        if (!loading_) control_->setMPVolume(v);
    });
    connect(balance_, &QSlider::valueChanged, this, [this](int v) {
        balanceText_->setText(balanceText(v));
        if (!loading_) control_->setMPBalance(v);
    });
    connect(rate_, &QComboBox::currentIndexChanged, this, [this](int) {
        if (!loading_) control_->setMPRate(rate_->currentData().toDouble());
    });
    connect(fullScreen_, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) control_->setMPDisplaySize(on ? mpFullScreen : mpFitToSize);
    });
    load();
}

// loading_ stays set across every setter below, so the change handlers do not send the loaded
// values back to the control.
void MediaOptionsDialog::load()
{
    loading_ = true;
    // A value outside the slider's range is clamped into it. The label is set here explicitly
    // because setValue emits nothing when the value is already the same.
    volume_->setValue(std::clamp<int>(control_->MPVolume(), kMpSilent, 0));
    volumeText_->setText(decibels(volume_->value()));
    balance_->setValue(std::clamp<int>(control_->MPBalance(), kMpBalanceLeft, kMpBalanceRight));
    balanceText_->setText(balanceText(balance_->value()));
    // Picks the listed rate nearest the control's rate, starting from index 1 (1.0). The strict
    // comparison keeps the earlier index on a tie. For example, a rate of 1.2 picks 1.0 (distance
    // 0.2) over 1.5 (distance 0.3).
    int best = 1;
    for (int i = 0; i < rate_->count(); ++i)
        if (std::abs(rate_->itemData(i).toDouble() - control_->MPRate()) <
            std::abs(rate_->itemData(best).toDouble() - control_->MPRate()))
            best = i;
    rate_->setCurrentIndex(best);
    // Any display size other than mpFullScreen leaves the box unchecked.
    fullScreen_->setChecked(control_->MPDisplaySize() == mpFullScreen);
    loading_ = false;
}

// Reloads before the base class shows the dialog, so it never appears with stale values.
void MediaOptionsDialog::showEvent(QShowEvent* e)
{
    load();
    QDialog::showEvent(e);
}

// ------------------------------------------------------------------ RealPlayer preferences

RealPreferencesDialog::RealPreferencesDialog(RealPlayerControl* control)
    : QDialog(control, Qt::Dialog | Qt::WindowStaysOnTopHint), control_(control)
{
    setObjectName(QStringLiteral("RealPlayerPreferences"));
    setWindowTitle(QStringLiteral("Real播放器参数设置"));
    // Plain 0..100 percent, the same range RealSetVolume clamps to, so the int16_t cast below
    // loses nothing.
    volume_ = horizontalSlider(0, 100, 1);
    volumeText_ = new QLabel;
    mute_ = new QCheckBox(QStringLiteral("静音"));
    timeout_ = new QSpinBox;
    timeout_->setRange(1, 600);
    timeout_->setSuffix(QStringLiteral(" 秒"));
    buffer_ = new QDoubleSpinBox;
    // Buffer wait runs from 0.1 to 60 seconds in half-second steps. The network timeout runs from
    // 1 to 600 whole seconds.
    buffer_->setRange(0.1, 60);
    buffer_->setDecimals(1);
    buffer_->setSingleStep(0.5);
    buffer_->setSuffix(QStringLiteral(" 秒"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("音量"), row(volume_, volumeText_));
    form->addRow(QString(), mute_);
    form->addRow(QStringLiteral("网络连接超时"), timeout_);
    form->addRow(QStringLiteral("缓冲不足时先缓冲"), buffer_);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(closeButton(this));

    connect(volume_, &QSlider::valueChanged, this, [this](int v) {
        volumeText_->setText(QStringLiteral("%1%").arg(v));
        if (!loading_) control_->RealSetVolume(int16_t(v));
    });
    connect(mute_, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) control_->RealSetMute(on);
    });
    connect(timeout_, &QSpinBox::valueChanged, this, [this](int s) {
        // Timeout and buffer wait bypass the control and set the engine's properties by name. The
        // whole-second timeout is sent as a double.
        if (!loading_) control_->engine().setEngineProperty("network-timeout", double(s));
    });
    connect(buffer_, &QDoubleSpinBox::valueChanged, this, [this](double s) {
        if (!loading_) control_->engine().setEngineProperty("cache-pause-wait", s);
    });
    load();
}

void RealPreferencesDialog::load()
{
    loading_ = true;
    // Volume comes from the control's stored value, while mute comes from the engine itself.
    volume_->setValue(control_->RealGetVolume());
    volumeText_->setText(QStringLiteral("%1%").arg(volume_->value()));
    mute_->setChecked(control_->engine().mute());
    // A missing property converts to 0, which the spin boxes clamp to their minimums of 1 s and
    // 0.1 s.
    timeout_->setValue(int(control_->engine().engineProperty("network-timeout").toDouble()));
    buffer_->setValue(control_->engine().engineProperty("cache-pause-wait").toDouble());
    loading_ = false;
}

void RealPreferencesDialog::showEvent(QShowEvent* e)
{
    load();
    QDialog::showEvent(e);
}

// ------------------------------------------------------------------ statistics

PlayerStatisticsDialog::PlayerStatisticsDialog(MpvEngine* engine, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint), engine_(engine)
{
    setObjectName(QStringLiteral("PlayerStatistics"));
    setWindowTitle(QStringLiteral("统计资料"));
    figures_ = new QLabel;
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures_->setMinimumWidth(320);
    auto* top = new QVBoxLayout(this);
    top->addWidget(figures_);
    top->addWidget(closeButton(this));
    // Only configured here. showEvent starts the timer and hideEvent stops it, so a hidden dialog
    // polls nothing.
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &PlayerStatisticsDialog::refresh);
    // Fills the label at once, so text() has figures even before the first show.
    refresh();
}

QString PlayerStatisticsDialog::text() const { return figures_->text(); }

void PlayerStatisticsDialog::refresh()
{
    auto prop = [this](const char* name) { return engine_->engineProperty(name); };
    // Bitrates are rounded from bits per second to whole kbps, so 128400 becomes "128 kbps". An
    // invalid value shows "-".
    auto kbps = [](const QVariant& v) {
        return v.isValid() ? QStringLiteral("%1 kbps").arg(qRound(v.toDouble() / 1000.0)) : QStringLiteral("-");
    };
    QStringList lines;
    lines << QStringLiteral("文件: %1").arg(engine_->source().isEmpty() ? QStringLiteral("-") : engine_->source());
    const QString format = prop("file-format").toString();
    lines << QStringLiteral("格式: %1").arg(format.isEmpty() ? QStringLiteral("-") : format);
    lines << QStringLiteral("位置: %1 / %2").arg(core::SecondsToClock(engine_->position()), core::SecondsToClock(engine_->duration()));
    const QString acodec = prop("audio-codec-name").toString();
    // With no audio codec name reported, the line is just "-" and the sample rate and channel
    // count are not queried.
    if (acodec.isEmpty()) {
        lines << QStringLiteral("声音: -");
    } else {
        lines << QStringLiteral("声音: %1, %2 Hz, %3 声道")
                     .arg(acodec)
                     .arg(prop("audio-params/samplerate").toLongLong())
                     .arg(prop("audio-params/channel-count").toLongLong());
    }
    lines << QStringLiteral("声音码率: %1").arg(kbps(prop("audio-bitrate")));
    const QString vcodec = prop("video-format").toString();
    if (vcodec.isEmpty()) {
        lines << QStringLiteral("图像: -");
    } else {
        // The picture size comes from the engine's clipSize(), not from a property.
        lines << QStringLiteral("图像: %1, %2 x %3").arg(vcodec).arg(engine_->clipSize().width()).arg(engine_->clipSize().height());
    }
    const QVariant fps = prop("estimated-vf-fps");
    lines << QStringLiteral("帧率: %1").arg(fps.isValid() ? QString::number(fps.toDouble(), 'f', 2) : QStringLiteral("-"));
    lines << QStringLiteral("图像码率: %1").arg(kbps(prop("video-bitrate")));
    // Adds the two drop counters. A property that is not available counts as 0 through toLongLong.
    lines << QStringLiteral("丢帧: %1").arg(prop("frame-drop-count").toLongLong() + prop("decoder-frame-drop-count").toLongLong());
    const QVariant cache = prop("demuxer-cache-duration");
    lines << QStringLiteral("缓冲: %1").arg(cache.isValid() ? QStringLiteral("%1 秒").arg(cache.toDouble(), 0, 'f', 1)
                                                             : QStringLiteral("-"));
    // One "name: value" pair per line, which is also what text() returns.
    figures_->setText(lines.join(u'\n'));
}

// Refreshes before starting the timer, so the first figures do not wait a second.
void PlayerStatisticsDialog::showEvent(QShowEvent* e)
{
    refresh();
    timer_.start();
    QDialog::showEvent(e);
}

void PlayerStatisticsDialog::hideEvent(QHideEvent* e)
{
    timer_.stop();
    QDialog::hideEvent(e);
}

} // namespace players
