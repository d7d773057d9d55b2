/*
 * Validates the topic prefix and the client ID, escapes a unit's serial number into a single topic
 * level, and assembles the unit and gateway topics. The Problem functions return an empty string
 * when the input is usable and a message for the user otherwise. The topic builders join their
 * parts with "/" and do not check them again.
 */
#include "gateway/Topics.h"

#include <cstdio>

namespace zemra::gateway {

namespace {

// Length of the UTF-8 sequence starting at `pos`, or 0 when it is not well formed.
std::size_t Utf8Length(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 0;
  // An ASCII byte is a sequence of its own. Leads 0xC2 to 0xDF, 0xE0 to 0xEF and 0xF0 to 0xF4
  // start 2-, 3- and 4-byte sequences. Any other lead, including a stray continuation byte or 0xC0
  // and 0xC1, gives 0.
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  // A sequence cut off by the end of the text is malformed, and each byte after the lead must have
  // the form 10xxxxxx.
  if (length == 0 || pos + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = Utf8Length(text, pos);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

bool MustEscape(unsigned char byte) {
  // "%" itself is escaped, so every "%" in an escaped level starts an escape, which keeps
  // different texts apart.
  return byte <= 0x20 || byte >= 0x7F || byte == '/' || byte == '+' || byte == '#' || byte == '%' ||
         byte == '$';
}

}  // namespace

std::string PrefixProblem(std::string_view prefix) {
  // Empty is checked first, so front() and back() below always work on a non-empty view.
  if (prefix.empty()) return "the topic prefix is empty";
  if (prefix.find_first_of("#+") != std::string_view::npos) {
    return "the topic prefix \"" + std::string(prefix) +
           "\" holds an MQTT wildcard (\"#\" or \"+\"), which a published topic cannot";
  }
  if (prefix.find('\0') != std::string_view::npos) return "the topic prefix holds a NUL byte";
  if (prefix.front() == '/' || prefix.back() == '/' ||
      prefix.find("//") != std::string_view::npos) {
    return "the topic prefix \"" + std::string(prefix) + "\" has an empty level";
  }
  if (prefix.front() == '$') {
    return "the topic prefix \"" + std::string(prefix) +
           "\" starts with \"$\", which brokers keep for their own topics";
  }
  if (!IsUtf8(prefix)) return "the topic prefix is not UTF-8 text";
  // Room for the longest level the gateway adds; a topic is at most 65535 bytes.
  if (prefix.size() > 60000) return "the topic prefix is too long";
  return {};
}

std::string ClientIdProblem(std::string_view clientId) {
  if (clientId.empty()) return "the client ID is empty";
  if (clientId.size() > 65535) return "the client ID is too long";
  for (const char c : clientId) {
    const auto byte = static_cast<unsigned char>(c);
    // This rejects the same bytes as MustEscape, except that "%" and "$" are allowed here.
    if (byte <= 0x20 || byte >= 0x7F || c == '/' || c == '#' || c == '+') {
      return "the client ID \"" + std::string(clientId) +
             "\" may hold printable ASCII only, without spaces, \"/\", \"#\" and \"+\"";
    }
  }
  return {};
}

std::string EscapeTopicLevel(std::string_view text) {
  // An escaped "%" is always followed by two hex digits, so a lone "%" cannot come from any other
  // text.
  if (text.empty()) return "%";
  std::string level;
  level.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!MustEscape(byte)) {
      level += c;
      continue;
    }
    char escaped[4];
    // Each byte becomes "%" and two upper-case hex digits; "/" (0x2F) becomes "%2F" and a space
    // "%20". The four-byte buffer holds those three characters plus the terminating NUL.
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    level += escaped;
  }
  return level;
}

std::string UnitTopic(std::string_view prefix, std::string_view serial, std::string_view leaf) {
  std::string topic(prefix);
  topic += '/';
  // Only the serial is escaped; the prefix and the leaf are inserted as given.
  topic += EscapeTopicLevel(serial);
  topic += '/';
  topic += leaf;
  return topic;
}

std::string GatewayStatusTopic(std::string_view prefix, std::string_view clientId) {
  std::string topic(prefix);
  topic += "/gateway/";
  // The client ID goes in unescaped; ClientIdProblem is the check that keeps "/", "#" and "+" out
  // of it.
  topic += clientId;
  topic += "/status";
  return topic;
}

}  // namespace zemra::gateway
