/*
 * Parses reply texts without relying on the C locale. Shared helpers skip C-locale white space and
 * take an optional sign. ScanDouble then hands the remaining digits to std::from_chars, while
 * ScanHex accumulates hex digits itself with saturation. ScaleToInt delegates to RoundScaled, and
 * the two label functions shape a label for reading and for writing.
 */
#include "link/Scans.h"

#include <charconv>
#include <cmath>

#include "link/Frames.h"
#include "platform/Scaling.h"

namespace zemra {

namespace {

// The white-space class of the standard formatted input in the "C" locale.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::size_t SkipSpace(std::string_view text, std::size_t at = 0) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

// An optional sign at `at`; true when it is a minus.
bool TakeSign(std::string_view text, std::size_t& at) {
  // The index moves past the sign only when one is present, so the next digit check sees the first
  // character after it.
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) return text[at++] == '-';
  return false;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<double> ScanDouble(std::string_view text) {
  std::size_t at = SkipSpace(text);
  const bool negative = TakeSign(text, at);
  // from_chars would also take "inf", "nan" and a second sign; insist on a digit or a point.
  if (at >= text.size() || !(IsDigit(text[at]) || text[at] == '.')) return std::nullopt;
  double value = 0.0;
  // The sign was already taken, so from_chars sees only the magnitude. Example: " -1.5e2" gives
  // -150, while an empty text or a lone "-" gives no number.
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value,
                                            std::chars_format::general);
  (void)end;
  // A result too large for a double reports an error, an infinite one is refused, and any text
  // after the number is ignored.
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::uint32_t> ScanHex(std::string_view text) {
  std::size_t at = SkipSpace(text);
  const bool negative = TakeSign(text, at);
  // The prefix is skipped only when a hex digit follows it, so "0x" alone scans as 0 from its
  // leading zero.
  if (at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X') &&
      at + 2 < text.size() && HexDigit(text[at + 2]) >= 0) {
    at += 2;
  }
  if (at >= text.size() || HexDigit(text[at]) < 0) return std::nullopt;
  std::uint64_t value = 0;
  for (; at < text.size() && HexDigit(text[at]) >= 0; ++at) {
    // Accumulation stops once the value passes 32 bits, so the 64-bit sum cannot overflow, and
    // later digits are still consumed.
    if (value <= 0xFFFFFFFFu) value = value * 16 + static_cast<std::uint64_t>(HexDigit(text[at]));
  }
  if (value > 0xFFFFFFFFu) value = 0xFFFFFFFFu;
  const auto word = static_cast<std::uint32_t>(value);
  // Example: "-1" gives 0xFFFFFFFF and "-0x10" gives 0xFFFFFFF0.
  return negative ? static_cast<std::uint32_t>(0u - word) : word;
}

std::int32_t ScaleToInt(double value, double factor) {
  return RoundScaled(value, factor);
}

std::string LabelFromReply(std::string_view reply) {
  std::size_t end = reply.size();
  while (end > 0 && IsSpace(reply[end - 1])) --end;
  // Example: "ABCDEFGHIJKLMNOPQ  " trims to 17 characters and keeps the first 15,
  // "ABCDEFGHIJKLMNO".
  return std::string(reply.substr(0, end < kLabelLength ? end : kLabelLength));
}

std::string LabelForFrame(std::string_view label) {
  std::string clean = WithoutControlCharacters(label);
  // Unlike reading, writing keeps the tail: a 20-character label loses its first 5 characters.
  if (clean.size() > kLabelLength) clean.erase(0, clean.size() - kLabelLength);
  return clean;
}

}  // namespace zemra
