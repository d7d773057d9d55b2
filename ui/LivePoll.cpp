#include "ui/LivePoll.h"

#include "link/Information.h"

namespace zemra {
namespace {

// With the emissivity on an analogue input the panel shows what the thermometer uses now.
LinkResult ReadLiveEmissivity(CQRVSerialPort& link, PollResult& result) {
  std::string text;
  if (LinkResult code = link.ReadInformationText(text); Failed(code)) return code;
  const Thermometer thermometer = ParseInformation(text);
  double value = 0.0;
  if (thermometer.typeClass == kTypeSingleWavelength) {
    if (LinkResult code = link.ReadEMS(value); Failed(code)) return code;
  } else if (thermometer.typeClass == kTypeRatio) {
    if (LinkResult code = link.ReadNGR(value); Failed(code)) return code;
  } else {
    return LinkResult::kOk;
  }
  result.liveEmissivity = value;
  return LinkResult::kOk;
}

LinkResult QuickPoll(CQRVSerialPort& link, const PollInputs& inputs, PollResult& result) {
  if (LinkResult code = link.ReadHTP(result.temperature); Failed(code)) return code;
  if (LinkResult code = link.ReadIAC(result.internalTemperature); Failed(code)) return code;
  std::int32_t emissivityControl = 0;
  if (LinkResult code = link.ReadANC(emissivityControl); Failed(code)) return code;
  if (emissivityControl == 1 && inputs.analogueSelected) {
    if (LinkResult code = ReadLiveEmissivity(link, result); Failed(code)) return code;
  }
  return link.ReadFLG(result.flags);
}

LinkResult FullPoll(CQRVSerialPort& link, PollResult& result) {
  return link.Poll(result.information, result.label, result.timeFunction, result.output,
                   result.flags, result.temperature, result.internalTemperature);
}

}  // namespace

PollResult RunPoll(CQRVSerialPort& link, const PollInputs& inputs) {
  PollResult result;
  result.full = inputs.full;
  result.temperature = inputs.temperature;
  result.internalTemperature = inputs.internalTemperature;
  result.flags = inputs.flags;
  result.code = inputs.full ? FullPoll(link, result) : QuickPoll(link, inputs, result);
  if (Failed(result.code)) {
    result.errors = LinkErrors::Of(link);
    return result;
  }
  // What these two bring is shown only by the laser button and a lamp; a failure leaves them as
  // they were rather than end the poll.
  result.laserRead = !Failed(link.ReadLSR(result.laserOn));
  result.secondInternalRead = !Failed(link.ReadIAC(result.secondInternal));
  return result;
}

}  // namespace zemra
