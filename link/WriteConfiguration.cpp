#include <cstdint>

#include "link/CQRVSerialPort.h"
#include "link/Information.h"
#include "link/Scans.h"

namespace zemra {

namespace {

// Written so that a NaN is outside every range.
bool WithinReal(double value, double low, double high) {
  return value >= low && value <= high;
}

// Integer limits compared in 64 bits: the range comes from the unit and may sit at the edge of
// 32 bits, where OMN + 90 would overflow.
bool WithinInt(std::int64_t value, std::int64_t low, std::int64_t high) {
  return value >= low && value <= high;
}

// The unit needs this pause after the analogue output settings before it takes the label.
constexpr std::uint32_t kBeforeLabelWait = 100;

}  // namespace

std::uint32_t CQRVSerialPort::WriteGap() const {
  return m_transport->Timings().writeGap;
}

// The gap is waited out before the result is looked at, failed or not: the unit may have taken
// part of the frame, and whatever comes next must not run into it.
LinkResult CQRVSerialPort::SendSetting(const std::string& mnemonic, std::int32_t value,
                                       int message) {
  const LinkResult result = SendSet(mnemonic, value, message);
  Wait(WriteGap());
  return result;
}

LinkResult CQRVSerialPort::WriteConfiguration(const Configuration& config) {
  // Shields ReadConfiguration and Poll for as long as this runs, whichever way it returns.
  struct BusyScope {
    bool& busy;
    explicit BusyScope(bool& flag) : busy(flag) { busy = true; }
    ~BusyScope() { busy = false; }
  } busyScope(m_busy);

  std::string information;
  const LinkResult read = ReadInformationText(information);
  Wait(WriteGap());
  if (read != LinkResult::kOk) return read;
  const Thermometer record = ParseInformation(information);
  Wait(WriteGap());

  Configuration values = config;
  values.label = LabelForFrame(config.label);
  const LinkResult checked = CheckRanges(values, record);
  if (checked != LinkResult::kOk) return checked;
  return SendConfiguration(values, record.typeClass);
}

// Every value is checked before the first frame goes out, so that a refused configuration
// leaves the thermometer exactly as it was.
LinkResult CQRVSerialPort::CheckRanges(const Configuration& v, const Thermometer& record) {
  const std::int64_t low = record.rangeLow;
  const std::int64_t high = record.rangeHigh;
  const TimeFuncData& tf = v.timeFunction;
  const int typeClass = record.typeClass;
  if (typeClass == kTypeSingleWavelength && v.emissivityControl == 0 &&
      !WithinReal(v.emissivity, 0.1, 1.0)) {
    return Fail(LinkResult::kOutOfRange, 90);
  }
  if (typeClass == kTypeRatio && !WithinReal(v.nonGreyness, 0.8, 1.25)) {
    return Fail(LinkResult::kOutOfRange, 95);
  }
  if (!WithinInt(tf.tfn, 0, 3)) return Fail(LinkResult::kOutOfRange, 100);
  if (tf.tfn == 1 && !WithinInt(tf.avr, 0, 16)) return Fail(LinkResult::kOutOfRange, 107);
  if (tf.tfn == 2) {
    if (!WithinInt(tf.ppt, low, high)) return Fail(LinkResult::kOutOfRange, 110);
    if (!WithinInt(tf.ppd, 0, 13)) return Fail(LinkResult::kOutOfRange, 125);
    if (!WithinReal(tf.pon, 0.0, 10.0)) return Fail(LinkResult::kOutOfRange, 115);
    if (!WithinReal(tf.pof, 0.0, 10.0)) return Fail(LinkResult::kOutOfRange, 120);
  }
  for (const std::int32_t level : v.alarmLevel.value) {
    if (!WithinInt(level, low, high)) return Fail(LinkResult::kOutOfRange, 140);
  }
  for (const std::int32_t mode : v.alarmMode.value) {
    if (!WithinInt(mode, 0, 4)) return Fail(LinkResult::kOutOfRange, 135);
  }
  if (!WithinInt(v.output.omn, low, high)) return Fail(LinkResult::kOutOfRange, 150);
  if (!WithinInt(v.output.omx, low, high)) return Fail(LinkResult::kOutOfRange, 155);
  const std::int64_t minimumSpan = v.units == 0 ? 50 : 90;
  if (std::int64_t{v.output.omx} < std::int64_t{v.output.omn} + minimumSpan) {
    return Fail(LinkResult::kOutOfRange, 200);
  }
  if (!WithinInt(v.userCalibration, 800, 1200)) return Fail(LinkResult::kOutOfRange, 98);
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::SendConfiguration(const Configuration& v, int typeClass) {
  LinkResult result = SendSet("IRU", v.units, 76);
  if (result != LinkResult::kOk) return result;
  Wait(WriteGap());
  result = SetANC(v.emissivityControl);
  if (result != LinkResult::kOk) return result;
  if (typeClass == kTypeRatio) {
    result = SetNGR(v.nonGreyness);
    if (result != LinkResult::kOk) return Fail(result, 97);
  } else if (typeClass == kTypeSingleWavelength && v.emissivityControl == 0) {
    result = SendSet("EMS", ScaleToInt(v.emissivity, 1000.0), 92);
    if (result != LinkResult::kOk) return result;
  }
  Wait(WriteGap());
  if ((result = SendTimeFunction(v.timeFunction)) != LinkResult::kOk) return result;
  if ((result = SendAlarms(v)) != LinkResult::kOk) return result;

  // The output span goes out twice, as the unit expects; only the second pass is examined.
  Ignore(SetInt("OMX", v.output.omx));
  Wait(WriteGap());
  Ignore(SetInt("OMN", v.output.omn));
  Wait(WriteGap());
  if ((result = SendSetting("OMX", v.output.omx, 157)) != LinkResult::kOk) return result;
  if ((result = SendSetting("OMN", v.output.omn, 152)) != LinkResult::kOk) return result;
  if ((result = SendSetting("OPT", v.output.opt, 147)) != LinkResult::kOk) return result;

  Wait(kBeforeLabelWait);
  result = SetText("LBL", v.label);
  Wait(WriteGap());
  if (result != LinkResult::kOk) return Fail(result, 87);
  if ((result = SendSetting("ANC", v.emissivityControl, 78)) != LinkResult::kOk) return result;
  if ((result = SendSetting("UAP", v.userCalibration, 83)) != LinkResult::kOk) return result;
  if (typeClass == kTypeRatio) {
    result = SetODM(v.driveMode);
    Wait(WriteGap());
    if (result != LinkResult::kOk) return result;
  }
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::SendTimeFunction(const TimeFuncData& tf) {
  // TFN goes out twice, as the unit expects; only the second result counts.
  Ignore(SetInt("TFN", tf.tfn));
  Wait(WriteGap());
  LinkResult result = SendSetting("TFN", tf.tfn, 102);
  if (result != LinkResult::kOk) return result;
  if (tf.tfn == 1) return SendSetting("AVR", tf.avr, 107);
  if (tf.tfn != 2) return LinkResult::kOk;
  if ((result = SendSetting("PPD", tf.ppd, 127)) != LinkResult::kOk) return result;
  if ((result = SendSetting("PON", ScaleToInt(tf.pon, 10.0), 117)) != LinkResult::kOk)
    return result;
  if ((result = SendSetting("POF", ScaleToInt(tf.pof, 10.0), 122)) != LinkResult::kOk)
    return result;
  if ((result = SendSetting("PPM", tf.ppm, 132)) != LinkResult::kOk) return result;
  return SendSetting("PPT", tf.ppt, 112);
}

LinkResult CQRVSerialPort::SendAlarms(const Configuration& v) {
  for (int alarm = 1; alarm <= 2; ++alarm) {
    const int i = alarm - 1;
    const std::string number = std::to_string(alarm);
    const std::int32_t mode = v.alarmMode.value[i];
    LinkResult result = SendSetting("A" + number + "M", mode, 137);
    if (result != LinkResult::kOk) return result;
    // Only the low and high alarms have a level.
    if (mode == 0 || mode == 1) {
      result = SendSetting("A" + number + "L", v.alarmLevel.value[i], 142);
      if (result != LinkResult::kOk) return result;
    }
    result = SendSetting("A" + number + "C", v.alarmContacts.value[i], 77);
    if (result != LinkResult::kOk) return result;
  }
  return LinkResult::kOk;
}

}  // namespace zemra
