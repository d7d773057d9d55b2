/*
 * Reads the thermometer's identification texts through Transact and runs the periodic poll.
 * ReadInformationText sends "IFO 1" and extracts the information text from the reply.
 * ReadInformation parses that text into a Thermometer record, and ReadIdentityLine takes a
 * different extract of the same "IFO 1" reply. ReadIFO0 returns the short "IFO 0" reply as it
 * came. Poll reads the information text first, then eight values in a fixed order, each after the
 * read gap, and stops at the first failure with that failure's result.
 */
#include "link/CQRVSerialPort.h"
#include "link/Information.h"

namespace zemra {

namespace {

constexpr int kInformationReply = 2048;
constexpr int kShortInformationReply = 512;
constexpr int kMsgInformation = 81;
constexpr int kMsgShortInformation = 165;

}  // namespace

std::uint32_t CQRVSerialPort::ReadGap() const {
  return m_transport->Timings().readGap;
}

LinkResult CQRVSerialPort::ReadInformationText(std::string& text) {
  std::string reply;
  const LinkResult result = Transact("IFO 1", reply, kInformationReply);
  // A failed exchange returns its own result, with message 81 handed to Fail.
  if (result != LinkResult::kOk) return Fail(result, kMsgInformation);
  // A reply without its markers is reported but does not fail the sequence that asked.
  std::optional<std::string> information = ExtractInformationText(reply);
  // When extraction fails, message 81 is stored but kOk is returned and `text` keeps what the
  // caller had, so ReadInformation then parses that unchanged text.
  if (!information) {
    m_lastErrorMessage = kMsgInformation;
    return LinkResult::kOk;
  }
  text = std::move(*information);
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadInformation(Thermometer& record) {
  std::string text;
  const LinkResult result = ReadInformationText(text);
  if (result != LinkResult::kOk) return result;
  record = ParseInformation(text);
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadIdentityLine(std::string& line) {
  std::string reply;
  const LinkResult result = Transact("IFO 1", reply, kInformationReply);
  // Unlike ReadInformationText, a failure here passes no message to Fail, and
  // ExtractIdentityLine's result is taken as it comes.
  if (result != LinkResult::kOk) return result;
  line = ExtractIdentityLine(reply);
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::ReadIFO0(std::string& text) {
  std::string reply;
  const LinkResult result = Transact("IFO 0", reply, kShortInformationReply);
  if (result != LinkResult::kOk) return Fail(result, kMsgShortInformation);
  text = std::move(reply);
  return LinkResult::kOk;
}

LinkResult CQRVSerialPort::Poll(std::string& infoText, std::string& label,
                                std::int32_t& timeFunction, OutputData& outputData,
                                std::uint32_t& flags, double& temperature,
                                std::int32_t& internalTemperature) {
  // A configuration write is running: its frames must not be interleaved with reads.
  if (m_busy) return LinkResult::kOk;
  LinkResult result = ReadInformationText(infoText);
  if (result != LinkResult::kOk) return result;

  // step waits the read gap before its read and keeps that read's result. The && chain therefore
  // stops at the first failing read and returns its failure. Reads after it are never sent, and
  // their outputs keep the caller's values.
  const auto step = [this, &result](auto&& read) {
    Wait(ReadGap());
    result = read();
    return result == LinkResult::kOk;
  };
  const bool done =
      step([&] { return ReadLBL(label); }) && step([&] { return ReadTFN(timeFunction); }) &&
      step([&] { return ReadOMX(outputData.omx); }) &&
      step([&] { return ReadOMN(outputData.omn); }) &&
      step([&] { return ReadOPT(outputData.opt); }) && step([&] { return ReadFLG(flags); }) &&
      step([&] { return ReadHTP(temperature); }) &&
      step([&] { return ReadIAC(internalTemperature); });
  if (!done) return result;
  // A closing gap after the last read, so an exchange that follows at once still keeps its
  // spacing.
  Wait(ReadGap());
  return LinkResult::kOk;
}

}  // namespace zemra
