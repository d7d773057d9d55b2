/*
 * Turns the program's arguments into a CommandLine and builds the usage text. ParseCommandLine
 * reads the arguments once, left to right, and returns at the first one it cannot take, with the
 * error set and earlier fields kept. AsksForHelpOrVersion is a lighter scan that only tells
 * whether help or the version was asked for.
 */
#include "app/CommandLine.h"

#include "platform/DataFolder.h"

namespace zemra {
namespace {

constexpr std::string_view kDataFolderOption = "--data-folder";

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> arguments) {
  CommandLine line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == kDataFolderOption || arg.starts_with(std::string(kDataFolderOption) + "=")) {
      std::string folder;
      if (arg == kDataFolderOption) {
        // "--data-folder" as the last argument has no folder after it to take.
        if (i + 1 == arguments.size()) {
          line.error = "option --data-folder needs a folder";
          return line;
        }
        // Takes the next argument as the folder and skips it, so "--data-folder -h" makes "-h" the
        // folder rather than a help request.
        folder = arguments[++i];
      } else {
        // "--data-folder=abc" yields "abc"; "--data-folder=" yields an empty folder, which the
        // check below rejects.
        folder = arg.substr(kDataFolderOption.size() + 1);
      }
      if (folder.empty()) {
        line.error = "option --data-folder needs a folder";
        return line;
      }
      // A repeated option replaces the folder given earlier; the last one wins.
      line.dataFolder = WithTrailingSlash(folder);
    } else {
      // For example, "-x" gives "unknown option -x" and "foo" gives "unexpected argument foo".
      line.error = (arg.starts_with("-") ? "unknown option " : "unexpected argument ") + arg;
      return line;
    }
  }
  return line;
}

bool AsksForHelpOrVersion(std::span<const std::string> arguments) {
  for (const std::string& arg : arguments) {
    // Arguments after "--" are not looked at, so "-- --help" does not count as asking for help.
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help" || arg == "--version") return true;
  }
  return false;
}

std::string HelpText(std::string_view program) {
  std::string text = "Usage: ";
  text.append(program).append(" [--data-folder DIR]\n");
  text +=
      "\n"
      "Configures and watches one ZEMRA infrared thermometer, over an RS-485 serial line or\n"
      "over Ethernet (TCP port 2101).\n"
      "\n"
      "Options:\n"
      "  --data-folder DIR  keep CommsSettings.cfg and the configuration files (default.zcf,\n"
      "                     Config.zcf, Recall.zcf, ConfigFile.zcf) in DIR instead of\n"
      "                     $XDG_DATA_HOME/Orvane/Zemranet/ (~/.local/share/Orvane/Zemranet/\n"
      "                     when XDG_DATA_HOME is unset). The folder is created when missing,\n"
      "                     and given the installed default.zcf when it has none.\n"
      "  -h, --help         show this help and exit\n"
      "  --version          show the version and exit\n"
      "\n"
      "The language module ZEMRAnetRes_0800.dll is looked for beside the program first, then\n"
      "in ../share/zemranet from the program's folder, then in the folder it was installed\n"
      "to. Every byte of serial traffic is logged to ZEMRAnet.log in the working directory.\n"
      "Qt's own options (-platform, -style ...) are accepted too.\n";
  return text;
}

}  // namespace zemra
