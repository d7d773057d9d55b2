/*
 * Turns the link's transfers into text a person can read, and builds the entries an observer is
 * told of. Decode splits each entry by direction: a written frame is cut down to its command text
 * by SentText and read by DecodeSent, which keeps the asked command or the probe flag, and the
 * next read entry is decoded against that state by DecodeReply. Sent and read entries are meant to
 * alternate, since each decode clears what the one before left. TrafficHex and TrafficText render
 * raw bytes, and TellTransfer copies a transfer into a timestamped TrafficEntry.
 */
#include "link/TrafficDecoder.h"

#include <cstdio>

#include "link/Frames.h"
#include "link/LinkResult.h"

namespace zemra {
namespace {

// A sent frame's text: without STX and the address byte before it, nor the terminator and the
// zero byte after it.
std::string SentText(const std::vector<std::uint8_t>& bytes) {
  std::size_t begin = 0, end = bytes.size();
  // The first two bytes are skipped only when the frame starts with STX and has at least two
  // bytes; otherwise the text starts at byte 0.
  if (end >= 2 && bytes[0] == kStx) begin = 2;
  // Trims any trailing run of zero, ETX, CR and LF bytes in any order; for example STX, address,
  // "RAHTP", ETX, 0 gives "RAHTP".
  while (end > begin && (bytes[end - 1] == 0 || bytes[end - 1] == kEtx || bytes[end - 1] == '\r' ||
                         bytes[end - 1] == '\n'))
    --end;
  return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                     bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

std::string TrafficDecoder::Decode(const TrafficEntry& entry) {
  if (entry.kind == TransferKind::Wrote) return DecodeSent(SentText(entry.bytes));
  return DecodeReply(entry);
}

std::string TrafficDecoder::DecodeSent(const std::string& text) {
  // Cleared on every sent frame, so a set frame leaves no command and its reply is shown bare.
  m_probing = false;
  m_asked.clear();
  if (text.empty()) {
    m_probing = true;
    return "probe";
  }
  // rfind with position 0 is a prefix test: "RAHTP" stores "HTP" and returns "read HTP".
  if (text.rfind("RA", 0) == 0) {
    m_asked = text.substr(2);
    return "read " + m_asked;
  }
  if (text.rfind("SA", 0) == 0) return "set " + text.substr(2);
  return text;
}

std::string TrafficDecoder::DecodeReply(const TrafficEntry& entry) {
  // Copied, then cleared, so a second reply after one sent frame no longer has a command attached.
  const std::string asked = m_asked;
  const bool probing = m_probing;
  m_asked.clear();
  m_probing = false;
  // A count of 0 (nothing came) and -1 (the read failed) both read as "no reply".
  if (entry.count <= 0 || entry.bytes.empty()) return "no reply";
  if (probing)
    return ProbeAnswered(entry.bytes.data(), entry.bytes.size()) ? "probe answered"
                                                                 : "probe not answered";
  std::string text = StripReplyFrame(BufferText(entry.bytes.data(), entry.bytes.size()));
  if (JudgeReply(text) == LinkResult::kErrorReply) return "error reply";
  return asked.empty() ? text : asked + " = " + text;
}

std::string TrafficHex(const std::vector<std::uint8_t>& bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 3);
  for (std::uint8_t byte : bytes) {
    char digits[4];
    // Two hex digits and the terminating zero fit in the four bytes.
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(byte));
    if (!hex.empty()) hex += ' ';
    hex += digits;
  }
  return hex;
}

std::string TrafficText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t byte : bytes) {
    switch (byte) {
      case kStx:
        text += "<STX>";
        break;
      case kEtx:
        text += "<ETX>";
        break;
      case '\r':
        text += "<CR>";
        break;
      case '\n':
        text += "<LF>";
        break;
      case 0:
        text += "<NUL>";
        break;
      default:
        if (byte >= 0x20 && byte < 0x7F) {
          text += static_cast<char>(byte);
        } else {
          char code[8];
          std::snprintf(code, sizeof code, "<%02X>", static_cast<unsigned>(byte));
          text += code;
        }
    }
  }
  return text;
}

void TellTransfer(TrafficObserver* observer, TransferKind kind, TrafficLine line, int count,
                  const std::uint8_t* bytes, std::size_t byteCount) {
  if (!observer) return;
  TrafficEntry entry;
  entry.kind = kind;
  entry.line = line;
  entry.count = count;
  // A null pointer or zero length leaves the entry's bytes empty while count still carries the
  // given value.
  if (bytes && byteCount) entry.bytes.assign(bytes, bytes + byteCount);
  entry.when = std::chrono::system_clock::now();
  observer->OnTransfer(entry);
}

}  // namespace zemra
