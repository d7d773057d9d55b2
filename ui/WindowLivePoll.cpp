// The live poll: every poll period the temperature, the internal temperature and the status
// flags; every eleventh poll the full poll with label, signal processing and output span. And
// the one report of a failed link operation.
#include <QLineEdit>
#include <QRadioButton>

#include "lang/StringTable.h"
#include "link/Information.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/LivePoll.h"
#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/Latin1.h"
#include "widgets/Prompts.h"
#include "widgets/SpinStepping.h"

namespace zemra {
namespace {

constexpr std::uint32_t kUnderRangeFlag = 0x10;
constexpr std::uint32_t kOverRangeFlag = 0x20;
constexpr int kQuickPollsPerFullPoll = 10;
constexpr int kMsgOutputSpan = 200;
constexpr int kMsgValueRange = 80;

// Spelt as the panel's mode buttons are, so the status line and the panel name a mode alike.
const char* ProcessingName(std::int32_t timeFunction) {
  switch (timeFunction) {
    case 0:
      return "None";
    case 1:
      return "Averager";
    case 2:
      return "Peak picker";
    case 3:
      return "Track hold";
    default:
      return "";
  }
}

}  // namespace

Task<> CQorvelControllerDlg::PollFromTimer() {
  // A command owns the link: its end starts the next poll.
  if (!m_gate.PollMayStart()) co_return;
  const CommandGate::PollTurn turn(m_gate);
  Task<> poll = PollThermometer();
  co_await poll;
  RedrawLiveViews();
}

PollInputs CQorvelControllerDlg::CollectPollInputs() const {
  PollInputs inputs;
  inputs.full = m_pollCycle >= kQuickPollsPerFullPoll;
  auto* analogue = Control<QRadioButton>(ctl::kEmissivityAnalogueButton);
  inputs.analogueSelected = analogue && analogue->isChecked();
  inputs.temperature = m_temperature;
  inputs.internalTemperature = m_internalTemperature;
  inputs.flags = m_statusFlags;
  return inputs;
}

Task<> CQorvelControllerDlg::PollThermometer(Chain chain) {
  // Killed first, so a message shown below cannot start a second poll.
  StopPollTimer();
  const PollInputs inputs = CollectPollInputs();
  auto poll = [inputs](CQRVSerialPort& link) { return RunPoll(link, inputs); };
  // A link dropped while the poll ran (new settings, a lost unit) ends the await.
  const PollResult result = co_await m_worker->Run(chain, "poll", 0, poll);
  if (!m_connected) co_return;
  ApplyPollResult(result);
  m_awaitingFirstReading = false;
  if (!HandleLinkResult(result.code, result.errors)) co_return;
  if (result.laserRead) {
    ShowLaserButton(!result.laserOn);
  }
  UpdateLamps(result.secondInternalRead, result.secondInternal, result.laserRead, result.laserOn);
  FeedMonitoring(result);
  StartPollTimer(m_pollPeriod);
}

void CQorvelControllerDlg::ApplyPollResult(const PollResult& result) {
  // What the reads before a failure brought stays, as it would with the reads made in place.
  m_temperature = result.temperature;
  m_internalTemperature = result.internalTemperature;
  if (result.liveEmissivity) {
    const double value = *result.liveEmissivity;
    if (auto* edit = Control<QLineEdit>(ctl::kEmissivityEdit))
      edit->setText(QString::fromStdString(FormatFixed(value, 3)));
    if (auto* spin = Control<CDecimalSpinCtrl>(ctl::kEmissivitySpin)) spin->SetValue(value);
  }
  if (Failed(result.code)) return;
  m_statusFlags = result.flags;
  m_underRange = (result.flags & kUnderRangeFlag) != 0;
  m_overRange = (result.flags & kOverRangeFlag) != 0;
  if (!result.full) {
    ++m_pollCycle;
    return;
  }
  m_labelStatus = ModuleString(6) + QStringLiteral(": ") + FromLatin1(result.label);
  m_processingStatus = ModuleString(7) + QStringLiteral(": ");
  DoDataExchange(false);
  m_processingStatus += QString::fromLatin1(ProcessingName(result.timeFunction));
  const Thermometer thermometer = ParseInformation(result.information);
  m_rangeLow = thermometer.rangeLow;
  m_rangeHigh = thermometer.rangeHigh;
  m_unitText = thermometer.fahrenheit == 0 ? "\xB0"
                                             "C"
                                           : "\xB0"
                                             "F";
  m_outputLow = result.output.omn;
  m_outputHigh = result.output.omx;
  m_output4to20 = result.output.opt;
  m_pollCycle = 0;
}

bool CQorvelControllerDlg::HandleLinkResult(LinkResult code, const LinkErrors& errors) {
  if (!Failed(code)) return true;
  ShowLinkError(code, errors);
  if (IsConnectionLost(code)) {
    Disconnect();
  } else {
    StartPollTimer(m_pollPeriod);
  }
  return false;
}

void CQorvelControllerDlg::ShowLinkError(LinkResult code, const LinkErrors& errors) {
  // A unit that stops answering is no error to report: the connection is simply dropped.
  if (code == LinkResult::kNoReply) return;
  ++m_linkMessages;
  const int message = errors.lastMessage;
  QString text = ModuleString(message);
  if (code == LinkResult::kIoFailed) {
    text += QLatin1Char('\n') + FromLatin1(errors.systemText);
  } else if (code == LinkResult::kOutOfRange) {
    const std::string format = ToLatin1(text);
    std::string filled;
    if (message == kMsgOutputSpan) {
      filled = FillPlaceholders(format, {std::to_string(m_minOutputSpan)});
    } else if (message == kMsgValueRange) {
      filled = FillPlaceholders(format, {"0", std::to_string(m_limitHigh)});
    } else {
      filled = FillPlaceholders(format, {std::to_string(m_limitLow), std::to_string(m_limitHigh)});
    }
    text = FromLatin1(filled);
  } else {
    text += QLatin1Char('\n') + ModuleString(errors.replyMessage);
  }
  m_prompts.Message(this, text, ModuleString(1), PromptIcon::kExclamation);
}

void CQorvelControllerDlg::RedrawLiveViews() {
  // The views hold the room their labels reach into: redrawing them redraws all of it.
  ShowLiveView();
  for (int id : {ctl::kTemperatureBar, ctl::kInternalGauge})
    if (QWidget* view = Control(id)) view->update();
}

}  // namespace zemra
