#include "ui/LivePoll.h"

#include "link/Information.h"

namespace zemra {
namespace {

// With the emissivity on an analogue input the panel shows what the thermometer uses now.
int ReadLiveEmissivity(CQRVSerialPort& link, PollResult& result) {
  std::string text;
  if (int code = link.ReadInformationText(text)) return code;
  const Thermometer thermometer = ParseInformation(text);
  double value = 0.0;
  if (thermometer.typeClass == kTypeSingleWavelength) {
    if (int code = link.ReadEMS(value)) return code;
  } else if (thermometer.typeClass == kTypeRatio) {
    if (int code = link.ReadNGR(value)) return code;
  } else {
    return kLinkOk;
  }
  result.liveEmissivity = value;
  return kLinkOk;
}

int QuickPoll(CQRVSerialPort& link, const PollInputs& inputs, PollResult& result) {
  if (int code = link.ReadHTP(result.temperature)) return code;
  if (int code = link.ReadIAC(result.internalTemperature)) return code;
  std::int32_t emissivityControl = 0;
  if (int code = link.ReadANC(emissivityControl)) return code;
  if (emissivityControl == 1 && inputs.analogueSelected) {
    if (int code = ReadLiveEmissivity(link, result)) return code;
  }
  return link.ReadFLG(result.flags);
}

int FullPoll(CQRVSerialPort& link, PollResult& result) {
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
  if (result.code != kLinkOk) {
    result.errors = LinkErrors::Of(link);
    return result;
  }
  result.laserRead = link.ReadLSR(result.laserOn) == kLinkOk;
  result.secondInternalRead = link.ReadIAC(result.secondInternal) == kLinkOk;
  return result;
}

}  // namespace zemra
