/*
 * Builds the message text for a failed link operation from the message numbers and system text
 * that the link keeps after a failure. ErrorFieldsOf captures those fields. LinkErrorMessage looks
 * up the main message and then either adds one line or fills in placeholders, depending on the
 * result.
 */
#include "cli/LinkErrors.h"

#include "lang/StringTable.h"

namespace zemra::cli {

namespace {

// The range message whose first placeholder is a fixed 0 rather than the range low.
constexpr int kMsgValueUpToHigh = 80;
// The range message that takes the minimum output span.
constexpr int kMsgOutputSpan = 200;

// The placeholder values depend on the message number. With low -40 and high 500, message 80 gets
// "0" and "500", message 200 gets only the output span, and any other message gets "-40" and
// "500".
std::string FillLimits(std::string_view format, int message, const RangeLimits& limits) {
  if (message == kMsgOutputSpan) {
    return FillPlaceholders(format, {std::to_string(limits.minOutputSpan)});
  }
  const std::string high = std::to_string(limits.high);
  const std::string low = message == kMsgValueUpToHigh ? "0" : std::to_string(limits.low);
  return FillPlaceholders(format, {low, high});
}

// An empty line adds nothing, and no newline goes before the first text, so an empty format yields
// just the added line.
void AppendLine(std::string& text, std::string_view line) {
  if (line.empty()) return;
  if (!text.empty()) text += '\n';
  text += line;
}

}  // namespace

LinkErrorFields ErrorFieldsOf(const SerialPort& link) {
  return {link.LastErrorMessage(), link.ReplyErrorMessage(), link.SystemErrorText()};
}

std::string LinkErrorMessage(LinkResult result, const LinkErrorFields& fields,
                             const RangeLimits& limits) {
  const std::string_view format = StringText(fields.lastErrorMessage);
  std::string text(format);
  switch (result) {
    case LinkResult::kOutOfRange:
      return FillLimits(format, fields.lastErrorMessage, limits);
    case LinkResult::kIoFailed:
      AppendLine(text, fields.systemErrorText);
      break;
    case LinkResult::kErrorReply:
      AppendLine(text, StringText(fields.replyErrorMessage));
      break;
    case LinkResult::kOk:
    case LinkResult::kNoReply:
      break;
  }
  return text;
}

}  // namespace zemra::cli
