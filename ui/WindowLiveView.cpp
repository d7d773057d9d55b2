// The live display: the connected and the disconnected look, the temperature bar and the
// internal gauge fed from the live members, the two status texts and the seven lamps.
#include <QLabel>

#include "ui/CQorvelControllerDlg.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CInternalGauge.h"
#include "widgets/CTemperatureBar.h"

namespace zemra {
namespace {

constexpr int kLampSize = 13;
constexpr int kStringNotConnected = 4;
constexpr int kStringGaugeCaption = 59;
constexpr double kNeutralCalibration = 1000;

// The lamps in the order they are laid out.
constexpr int kLamps[] = {ctl::kObscurationLamp, ctl::kAlarm2Lamp, ctl::kInternalLamp,
                          ctl::kSignalLamp,      ctl::kAlarm1Lamp, ctl::kLaserLamp,
                          ctl::kCalibrationLamp};

// The status-flag lamps and their bits.
constexpr std::pair<int, std::uint32_t> kFlagLamps[] = {{ctl::kObscurationLamp, 0x40},
                                                        {ctl::kAlarm1Lamp, 0x200},
                                                        {ctl::kAlarm2Lamp, 0x800},
                                                        {ctl::kSignalLamp, 0x400}};

}  // namespace

Task<> CQorvelControllerDlg::SetConnectedView(bool connected, Chain chain) {
  m_viewPalette = connected ? ConnectedPalette(palette()) : DisconnectedPalette(palette());
  if (connected) {
    Task<> poll = PollThermometer(chain);
    co_await poll;
  } else {
    m_temperature = m_rangeLow;
    m_internalTemperature = m_gaugeLow;
    m_labelStatus = ModuleString(6) + QStringLiteral(": ");
    m_processingStatus = ModuleString(7) + QStringLiteral(": ");
    for (int lamp : kLamps) m_lampState[lamp] = Lamp::kGrey;
    ShowLamps();
  }
  EnableConnectedOnlyControls(connected);
  if (Control(ctl::kLaserButton)) {
    bool fitted = false;
    if (connected && m_connected) {
      // Only a unit with a laser has a laser to switch on.
      auto readFitted = [](CQRVSerialPort& link) {
        bool laserFitted = false;
        const bool read = !Failed(link.ReadLPF(laserFitted));
        return read && laserFitted;
      };
      fitted = co_await m_worker->Run(chain, "laser fitted", 0, readFitted);
    }
    ShowLaserButton(connected && fitted);
  }
  ShowLiveView();
  update();
}

void CQorvelControllerDlg::ShowLiveView() {
  if (m_going) return;
  // Until the first poll brings a reading there is none to show: the views stay as they are
  // while the window connects.
  const bool showsReadings = m_connected && !m_awaitingFirstReading;
  if (auto* bar = Control<CTemperatureBar>(ctl::kTemperatureBar)) {
    BarInputs inputs;
    inputs.connected = showsReadings;
    inputs.connecting = m_connecting || (m_connected && m_awaitingFirstReading);
    inputs.temperature = m_temperature;
    inputs.rangeLow = m_rangeLow;
    inputs.rangeHigh = m_rangeHigh;
    inputs.outputLow = m_outputLow;
    inputs.outputHigh = m_outputHigh;
    inputs.output4to20 = m_output4to20;
    inputs.underRange = m_underRange;
    inputs.overRange = m_overRange;
    inputs.unitText = m_unitText;
    inputs.notConnectedText = ModuleString(kStringNotConnected);
    inputs.palette = m_viewPalette;
    bar->SetInputs(inputs);
  }
  if (auto* gauge = Control<CInternalGauge>(ctl::kInternalGauge)) {
    GaugeInputs inputs;
    inputs.connected = showsReadings;
    inputs.internalTemperature = m_internalTemperature;
    inputs.gaugeLow = m_gaugeLow;
    inputs.gaugeHigh = m_gaugeHigh;
    inputs.unitText = m_unitText;
    inputs.caption = ModuleString(kStringGaugeCaption);
    inputs.palette = m_viewPalette;
    gauge->SetInputs(inputs);
  }
  // The status texts follow the bar: shown, and enabled only with a thermometer.
  for (const auto& [id, text] : {std::pair{ctl::kLabelStatus, &m_labelStatus},
                                 std::pair{ctl::kProcessingStatus, &m_processingStatus}}) {
    if (auto* label = Control<QLabel>(id)) {
      label->setText(*text);
      label->setEnabled(m_connected);
    }
  }
}

void CQorvelControllerDlg::UpdateLamps(bool secondInternalRead, std::int32_t secondInternal,
                                       bool laserRead, bool laserOn) {
  for (const auto& [lamp, bit] : kFlagLamps)
    m_lampState[lamp] = (m_statusFlags & bit) != 0 ? Lamp::kRed : Lamp::kGreen;
  // A reading that did not come keeps what the lamp showed.
  if (secondInternalRead)
    m_lampState[ctl::kInternalLamp] =
        secondInternal >= m_internalAlarmLevel ? Lamp::kRed : Lamp::kGreen;
  if (laserRead) m_lampState[ctl::kLaserLamp] = laserOn ? Lamp::kRed : Lamp::kGrey;
  auto* calibration = Control<CDecimalSpinCtrl>(ctl::kCalibrationSpin);
  const bool calibrated = calibration && calibration->GetValue() != kNeutralCalibration;
  m_lampState[ctl::kCalibrationLamp] = calibrated ? Lamp::kRed : Lamp::kGrey;
  ShowLamps();
}

void CQorvelControllerDlg::ShowLamps() {
  for (int id : kLamps) {
    auto* lamp = Control<QLabel>(id);
    if (!lamp) continue;
    const Lamp state = m_lampState.count(id) ? m_lampState[id] : Lamp::kGrey;
    const QPixmap& icon = state == Lamp::kRed     ? m_redLamp
                          : state == Lamp::kGreen ? m_greenLamp
                                                  : m_greyLamp;
    lamp->setPixmap(
        icon.scaled(kLampSize, kLampSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    lamp->setFixedSize(kLampSize, kLampSize);
    lamp->setProperty("lamp", state == Lamp::kRed     ? "red"
                              : state == Lamp::kGreen ? "green"
                                                      : "grey");
  }
}

QString CQorvelControllerDlg::LampColour(int id) const {
  QWidget* lamp = Control(id);
  return lamp ? lamp->property("lamp").toString() : QString();
}

}  // namespace zemra
