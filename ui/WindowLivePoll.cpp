// The live poll: every poll period the temperature, the internal temperature and the status
// flags; every eleventh poll the full poll with label, signal processing and output span. And
// the one report of a failed link operation.
#include <QLineEdit>
#include <QRadioButton>

#include "lang/StringTable.h"
#include "link/Information.h"
#include "ui/CDecimalSpinCtrl.h"
#include "ui/CQorvelControllerDlg.h"
#include "ui/Latin1.h"
#include "ui/Prompts.h"
#include "ui/SpinStepping.h"

namespace zemra {
namespace {

constexpr std::uint32_t kUnderRangeFlag = 0x10;
constexpr std::uint32_t kOverRangeFlag = 0x20;
constexpr int kQuickPollsPerFullPoll = 10;
constexpr int kMsgOutputSpan = 200;
constexpr int kMsgValueRange = 80;

const char* ProcessingName(std::int32_t timeFunction) {
  switch (timeFunction) {
    case 0:
      return "None";
    case 1:
      return "Averager";
    case 2:
      return "Peak Picker";
    case 3:
      return "Track Hold";
    default:
      return "";
  }
}

}  // namespace

void CQorvelControllerDlg::PollThermometer() {
  // Killed first, so a message shown below cannot start a second poll.
  StopPollTimer();
  std::uint32_t flags = m_statusFlags;
  const LinkResult code = m_pollCycle < kQuickPollsPerFullPoll ? QuickPoll(flags) : FullPoll(flags);
  if (!HandleLinkResult(code)) return;
  m_statusFlags = flags;
  m_underRange = (flags & kUnderRangeFlag) != 0;
  m_overRange = (flags & kOverRangeFlag) != 0;
  bool laserOn = false;
  // The laser state and the second internal temperature only feed the lamps: a failure of
  // either leaves them as they were and is not reported.
  if (m_link->ReadLSR(laserOn) == LinkResult::kOk) {
    if (QWidget* button = Control(1115)) button->setEnabled(!laserOn);
  }
  std::int32_t internal = 0;
  if (m_link->ReadIAC(internal) == LinkResult::kOk) m_lampInternalTemperature = internal;
  // The indicator lamps join here with the live display.
  StartPollTimer(m_pollPeriod);
}

LinkResult CQorvelControllerDlg::QuickPoll(std::uint32_t& flags) {
  if (const LinkResult code = m_link->ReadHTP(m_temperature); Failed(code)) return code;
  if (const LinkResult code = m_link->ReadIAC(m_internalTemperature); Failed(code)) return code;
  std::int32_t emissivityControl = 0;
  if (const LinkResult code = m_link->ReadANC(emissivityControl); Failed(code)) return code;
  if (emissivityControl == 1) {
    if (const LinkResult code = RefreshLiveEmissivity(); Failed(code)) return code;
  }
  if (const LinkResult code = m_link->ReadFLG(flags); Failed(code)) return code;
  ++m_pollCycle;
  return LinkResult::kOk;
}

LinkResult CQorvelControllerDlg::RefreshLiveEmissivity() {
  // With the emissivity on an analogue input the panel shows what the thermometer uses now.
  auto* analogue = Control<QRadioButton>(1087);
  if (!analogue || !analogue->isChecked()) return LinkResult::kOk;
  std::string text;
  if (const LinkResult code = m_link->ReadInformationText(text); Failed(code)) return code;
  const Thermometer thermometer = ParseInformation(text);
  double value = 0.0;
  if (thermometer.typeClass == kTypeSingleWavelength) {
    if (const LinkResult code = m_link->ReadEMS(value); Failed(code)) return code;
  } else if (thermometer.typeClass == kTypeRatio) {
    if (const LinkResult code = m_link->ReadNGR(value); Failed(code)) return code;
  } else {
    return LinkResult::kOk;
  }
  if (auto* edit = Control<QLineEdit>(1088))
    edit->setText(QString::fromStdString(FormatFixed(value, 3)));
  if (auto* spin = Control<CDecimalSpinCtrl>(1089)) spin->SetValue(value);
  return LinkResult::kOk;
}

LinkResult CQorvelControllerDlg::FullPoll(std::uint32_t& flags) {
  std::string information, label;
  std::int32_t timeFunction = -1;
  OutputData output;
  if (const LinkResult code = m_link->Poll(information, label, timeFunction, output, flags,
                                           m_temperature, m_internalTemperature);
      Failed(code))
    return code;
  m_labelStatus = ModuleString(6) + QStringLiteral(": ") + FromLatin1(label);
  // Loading the members into the panel joins here with the panel's data exchange.
  m_processingStatus =
      ModuleString(7) + QStringLiteral(": ") + QString::fromLatin1(ProcessingName(timeFunction));
  const Thermometer thermometer = ParseInformation(information);
  m_rangeLow = thermometer.rangeLow;
  m_rangeHigh = thermometer.rangeHigh;
  m_unitText = thermometer.fahrenheit == 0 ? "\xB0"
                                             "C"
                                           : "\xB0"
                                             "F";
  m_outputLow = output.omn;
  m_outputHigh = output.omx;
  m_output4to20 = output.opt;
  m_pollCycle = 0;
  return LinkResult::kOk;
}

bool CQorvelControllerDlg::HandleLinkResult(LinkResult code) {
  if (!Failed(code)) return true;
  ShowLinkError(code);
  if (IsConnectionLost(code)) {
    Disconnect();
  } else {
    StartPollTimer(m_pollPeriod);
  }
  return false;
}

void CQorvelControllerDlg::ShowLinkError(LinkResult code) {
  // A unit that stops answering is no error to report: the connection is simply dropped.
  if (code == LinkResult::kNoReply) return;
  const int message = m_link->LastErrorMessage();
  QString text = ModuleString(message);
  if (code == LinkResult::kIoFailed) {
    text += QLatin1Char('\n') + FromLatin1(m_link->SystemErrorText());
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
    text += QLatin1Char('\n') + ModuleString(m_link->ReplyErrorMessage());
  }
  m_prompts.Message(this, text, ModuleString(1), PromptIcon::kExclamation);
}

void CQorvelControllerDlg::RedrawLiveViews() {
  // The bar's labels straddle its edges: the area around it is redrawn too.
  if (QWidget* bar = Control(1065); bar && bar->parentWidget())
    bar->parentWidget()->update(bar->geometry().adjusted(-15, -5, 15, 5));
  if (QWidget* gauge = Control(1070)) gauge->update();
}

}  // namespace zemra
