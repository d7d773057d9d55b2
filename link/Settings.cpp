#include "link/CQRVSerialPort.h"
#include "link/Scans.h"

namespace zemra {

namespace {

// The code the unit takes as "store the settings to non-volatile memory".
constexpr const char* kMemoryStoreCode = "3958";
// The unit is busy writing its memory for this long and ignores frames meanwhile.
constexpr std::uint32_t kMemoryStoreWait = 1000;

// The unit takes these baud-rate indexes in its BRT command.
constexpr std::int32_t kHighestBrtIndex = 5;

}  // namespace

LinkResult CQRVSerialPort::SendSet(const std::string& mnemonic, std::int32_t value, int message) {
  const LinkResult result = SetInt(mnemonic, value);
  return result == LinkResult::kOk ? LinkResult::kOk : Fail(result, message);
}

LinkResult CQRVSerialPort::SetIRU(std::int32_t unit) {
  return SendSet("IRU", unit, 76);
}
LinkResult CQRVSerialPort::SetANC(std::int32_t flag) {
  return SendSet("ANC", flag, 78);
}
LinkResult CQRVSerialPort::SetEMS(double emissivity) {
  return SendSet("EMS", ScaleToInt(emissivity, 1000.0), 92);
}
LinkResult CQRVSerialPort::SetNGR(double nonGreyness) {
  return SendSet("NGR", ScaleToInt(nonGreyness, 1000.0), 103);
}
LinkResult CQRVSerialPort::SetODM(std::int32_t driveModeFlag) {
  return SendSet("ODM", driveModeFlag == 0 ? 1 : 0, 75);
}
LinkResult CQRVSerialPort::SetCOM(std::int32_t address) {
  return SendSet("COM", address, 108);
}

LinkResult CQRVSerialPort::SetBRT(std::int32_t index) {
  if (index < 0 || index > kHighestBrtIndex) return Fail(LinkResult::kOutOfRange, 175);
  return SendSet("BRT", index, 177);
}

LinkResult CQRVSerialPort::LaserOn() {
  return SendSet("LSR", 1, 93);
}

LinkResult CQRVSerialPort::StoreToMemory() {
  const LinkResult result = SetText("MEM", kMemoryStoreCode);
  // Waited out even after a failed write: the unit may have taken part of the frame.
  Wait(kMemoryStoreWait);
  return result == LinkResult::kOk ? LinkResult::kOk : Fail(result, 160);
}

}  // namespace zemra
