/*
 * Reads each thermometer parameter by its mnemonic through one chain. A named reader calls
 * ReadInt, ReadScaled or ReadReply. ReadReply optionally waits, runs Transact with a maximum reply
 * length and, on failure, stores that reader's message number. Scanners from Scans.h then turn the
 * reply text into the value. A reply without a number leaves most outputs as the caller had them,
 * while ANC, ODM and LSR always assign. The live values HTP, IAC and FLG wait briefly before their
 * exchange.
 */
#include <string>

#include "link/CQRVSerialPort.h"
#include "link/Scans.h"

namespace zemra {

namespace {

// Maximum reply lengths asked for.
constexpr int kShortReply = 9;
constexpr int kLabelReply = 32;
constexpr int kTemperatureReply = 17;
constexpr int kInternalReply = 8;
constexpr int kFlagsReply = 16;
constexpr int kSerialNumberReply = 1024;

// The unit samples its live values continuously; a short pause lets a fresh one settle.
constexpr std::uint32_t kLiveReadWait = 5;

// Passing kNoMessage as the message number makes ReadReply leave m_lastErrorMessage untouched on
// failure.
constexpr int kNoMessage = 0;

// Appended piece by piece: GCC 12 at -O3 takes "A" + std::to_string(...) for an overlapping
// copy and warns (-Wrestrict) where there is none.
std::string AlarmMnemonic(int alarm, char kind) {
  // Example: alarm 2 with kind 'L' gives "A2L".
  std::string mnemonic = "A";
  mnemonic += std::to_string(alarm);
  mnemonic += kind;
  return mnemonic;
}

}  // namespace

LinkResult CQRVSerialPort::ReadReply(const char* mnemonic, int maxReplyLength, int message,
                                     std::string& reply, std::uint32_t waitBefore) {
  if (waitBefore > 0) Wait(waitBefore);
  const LinkResult result = Transact(mnemonic, reply, maxReplyLength);
  // Only a failure with a real message number overwrites m_lastErrorMessage; a success leaves any
  // earlier message in place.
  if (result != LinkResult::kOk && message != kNoMessage) m_lastErrorMessage = message;
  return result;
}

// A reply without a number is not a failure: the value keeps what the caller had.
LinkResult CQRVSerialPort::ReadInt(const char* mnemonic, int maxReplyLength, int message,
                                   std::int32_t& value, std::uint32_t waitBefore) {
  std::string reply;
  const LinkResult result = ReadReply(mnemonic, maxReplyLength, message, reply, waitBefore);
  if (result != LinkResult::kOk) return result;
  if (const auto number = ScanInt(reply)) value = *number;
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadScaled(const char* mnemonic, int message, double divisor,
                                      double& value) {
  std::string reply;
  const LinkResult result = ReadReply(mnemonic, kShortReply, message, reply);
  if (result != LinkResult::kOk) return result;
  // Every scaled read uses kShortReply. Example: reply "950" to EMS with divisor 1000 gives 0.95,
  // and reply "23" to PON with divisor 10 gives 2.3.
  if (const auto number = ScanDouble(reply)) value = *number / divisor;
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadEMS(double& emissivity) {
  return ReadScaled("EMS", 91, 1000.0, emissivity);
}
LinkResult CQRVSerialPort::ReadNGR(double& nonGreyness) {
  return ReadScaled("NGR", 96, 1000.0, nonGreyness);
}
LinkResult CQRVSerialPort::ReadPON(double& value) {
  return ReadScaled("PON", 116, 10.0, value);
}
LinkResult CQRVSerialPort::ReadPOF(double& value) {
  return ReadScaled("POF", 121, 10.0, value);
}

LinkResult CQRVSerialPort::ReadANC(std::int32_t& control) {
  std::string reply;
  const LinkResult result = ReadReply("ANC", kShortReply, 88, reply);
  if (result != LinkResult::kOk) return result;
  const auto number = ScanInt(reply);
  // Any nonzero number gives 1, and zero or no number gives 0, so unlike ReadInt the caller's
  // previous value never survives.
  control = number && *number != 0 ? 1 : 0;
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadLBL(std::string& label) {
  std::string reply;
  const LinkResult result = ReadReply("LBL", kLabelReply, 86, reply);
  if (result != LinkResult::kOk) return result;
  // The label loses its trailing white space and keeps at most 15 characters; an empty reply
  // yields an empty label.
  label = LabelFromReply(reply);
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadTFN(std::int32_t& value) {
  return ReadInt("TFN", kShortReply, 101, value);
}
LinkResult CQRVSerialPort::ReadAVR(std::int32_t& value) {
  return ReadInt("AVR", kShortReply, 106, value);
}
LinkResult CQRVSerialPort::ReadPPM(std::int32_t& value) {
  return ReadInt("PPM", kShortReply, 131, value);
}
LinkResult CQRVSerialPort::ReadPPT(std::int32_t& value) {
  return ReadInt("PPT", kShortReply, 111, value);
}
LinkResult CQRVSerialPort::ReadPPD(std::int32_t& value) {
  return ReadInt("PPD", kShortReply, 126, value);
}

LinkResult CQRVSerialPort::ReadAlarmLevel(int alarm, std::int32_t& level) {
  // The temporary mnemonic string lives until the end of the full expression, so its c_str() stays
  // valid throughout the ReadInt call.
  return ReadInt(AlarmMnemonic(alarm, 'L').c_str(), kShortReply, 141, level);
}
LinkResult CQRVSerialPort::ReadAlarmMode(int alarm, std::int32_t& mode) {
  return ReadInt(AlarmMnemonic(alarm, 'M').c_str(), kShortReply, 136, mode);
}
LinkResult CQRVSerialPort::ReadAlarmContact(int alarm, std::int32_t& contact) {
  return ReadInt(AlarmMnemonic(alarm, 'C').c_str(), kShortReply, 198, contact);
}

LinkResult CQRVSerialPort::ReadOMX(std::int32_t& value) {
  // OMX takes its maximum reply length from the active transport's timings rather than from
  // kShortReply.
  return ReadInt("OMX", m_transport->Timings().omxReplyLength, 156, value);
}
LinkResult CQRVSerialPort::ReadOMN(std::int32_t& value) {
  return ReadInt("OMN", kShortReply, 151, value);
}
LinkResult CQRVSerialPort::ReadOPT(std::int32_t& value) {
  return ReadInt("OPT", kShortReply, 146, value);
}

// The unit's ODM is the inverse of the window's drive-mode flag: only a plain 1 clears it.
LinkResult CQRVSerialPort::ReadODM(std::int32_t& driveModeFlag) {
  std::string reply;
  const LinkResult result = ReadReply("ODM", kShortReply, 109, reply);
  if (result != LinkResult::kOk) return result;
  const auto number = ScanInt(reply);
  // Example: reply 1 gives flag 0, while 0, 2 or no number give flag 1.
  driveModeFlag = number && *number == 1 ? 0 : 1;
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadUAP(std::int32_t& value) {
  return ReadInt("UAP", kShortReply, 89, value);
}
LinkResult CQRVSerialPort::ReadCOM(std::int32_t& address) {
  return ReadInt("COM", kShortReply, 114, address);
}

// HTP comes in sixteenths of a degree.
LinkResult CQRVSerialPort::ReadHTP(double& temperature) {
  std::string reply;
  const LinkResult result = ReadReply("HTP", kTemperatureReply, 180, reply, kLiveReadWait);
  if (result != LinkResult::kOk) return result;
  // Example: reply "400" gives 25.0. No number leaves the temperature as it was.
  if (const auto number = ScanInt(reply)) temperature = *number / 16.0;
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadIAC(std::int32_t& internalTemperature) {
  // IAC stores the same message 180 as HTP on failure, and its integer is kept unscaled.
  return ReadInt("IAC", kInternalReply, 180, internalTemperature, kLiveReadWait);
}

// The flags read stores no message of its own; only its result tells.
LinkResult CQRVSerialPort::ReadFLG(std::uint32_t& flags) {
  std::string reply;
  const LinkResult result = ReadReply("FLG", kFlagsReply, kNoMessage, reply, kLiveReadWait);
  if (result != LinkResult::kOk) return result;
  // Flags come in hexadecimal: reply "1A" gives 26. Without a hex number the flags keep their
  // value.
  if (const auto number = ScanHex(reply)) flags = *number;
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadLSR(bool& laserOn) {
  std::string reply;
  const LinkResult result = ReadReply("LSR", kShortReply, 84, reply);
  if (result != LinkResult::kOk) return result;
  const auto number = ScanInt(reply);
  // Zero or no number gives false.
  laserOn = number && *number != 0;
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadLPF(bool& laserFitted) {
  std::string reply;
  const LinkResult result = ReadReply("LPF", kShortReply, 196, reply);
  if (result != LinkResult::kOk) return result;
  // Unlike LSR, a reply without a number leaves laserFitted as it was.
  if (const auto number = ScanInt(reply)) laserFitted = *number != 0;
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadTSN(std::int32_t& serialNumber) {
  // The reply may be up to 1024 bytes, but only its leading decimal integer is kept.
  return ReadInt("TSN", kSerialNumberReply, 201, serialNumber);
}

std::vector<double> CQRVSerialPort::GetAveragingTimes() {
  // Fixed tables that are never read from the unit: 16 averaging times and 13 decay rates, each
  // list starting at 0.
  return {0, 0.05, 0.1, 0.15, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
}

std::vector<double> CQRVSerialPort::GetDecayRates() {
  return {0, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
}

}  // namespace zemra
