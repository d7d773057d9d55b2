#include <functional>
#include <vector>

#include "link/CQRVSerialPort.h"
#include "link/Information.h"

namespace zemra {

LinkResult CQRVSerialPort::ReadConfiguration(Configuration& c, Thermometer& thermometer) {
  // A configuration write is running: its frames must not be interleaved with reads.
  if (m_busy) return LinkResult::kOk;
  std::string information;
  const LinkResult result = ReadInformationText(information);
  if (result != LinkResult::kOk) return result;
  thermometer = ParseInformation(information);
  const int typeClass = thermometer.typeClass;

  // Each read is preceded by the gap the unit needs between two exchanges; the emissivity slot
  // keeps its gap even on a thermometer that has neither emissivity nor non-grey ratio.
  std::vector<std::function<LinkResult()>> reads = {
      [&] { return ReadLBL(c.label); },
      [&] {
        if (typeClass == kTypeRatio) return ReadNGR(c.nonGreyness);
        if (typeClass == kTypeSingleWavelength) return ReadEMS(c.emissivity);
        return LinkResult::kOk;
      },
      [&] { return ReadCOM(c.unitAddress); },
      [&] { return ReadTFN(c.timeFunction.tfn); },
      [&] { return ReadAVR(c.timeFunction.avr); },
      [&] { return ReadPPM(c.timeFunction.ppm); },
      [&] { return ReadPON(c.timeFunction.pon); },
      [&] { return ReadPOF(c.timeFunction.pof); },
      [&] { return ReadPPD(c.timeFunction.ppd); },
      [&] { return ReadPPT(c.timeFunction.ppt); },
  };
  for (int alarm = 1; alarm <= 2; ++alarm) {
    const int i = alarm - 1;
    reads.push_back([&, alarm, i] { return ReadAlarmLevel(alarm, c.alarmLevel.value[i]); });
    reads.push_back([&, alarm, i] { return ReadAlarmMode(alarm, c.alarmMode.value[i]); });
    reads.push_back([&, alarm, i] { return ReadAlarmContact(alarm, c.alarmContacts.value[i]); });
  }
  reads.push_back([&] { return ReadOMX(c.output.omx); });
  reads.push_back([&] { return ReadOMN(c.output.omn); });
  reads.push_back([&] { return ReadOPT(c.output.opt); });
  reads.push_back([&] { return ReadANC(c.emissivityControl); });
  reads.push_back([&] { return ReadUAP(c.userCalibration); });
  if (typeClass == kTypeRatio) reads.push_back([&] { return ReadODM(c.driveMode); });

  for (const auto& read : reads) {
    Wait(ReadGap());
    const LinkResult step = read();
    if (step != LinkResult::kOk) return step;
  }
  Wait(ReadGap());
  return LinkResult::kOk;
}

}  // namespace zemra
