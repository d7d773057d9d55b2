#pragma once

#include <string>
#include <vector>

// The default configuration that an installation carries, copied into a data folder that has
// none, so that a first start finds a "default.zcf" to load.

namespace zemra {

inline constexpr char kDefaultConfigFileName[] = "default.zcf";

enum class SeedOutcome {
  kPresent,   // the data folder has a "default.zcf" already: it is left as it is
  kCopied,    // the installation's copy was put there
  kNoSource,  // no source folder holds a "default.zcf" that reads as a configuration file
  kFailed,    // the copy could not be written (the folder is missing or read-only)
};

// Copies "default.zcf" from the first of `sourceFolders` whose copy reads as a configuration
// file into `dataFolder` (which ends with a slash, or is empty for the working folder), unless
// the data folder has one. A copy that is missing or does not read is passed over, so that a
// broken installation starts as one without a default. The copy appears whole or not at all,
// and never replaces a file that appeared meanwhile.
SeedOutcome SeedDefaultConfig(const std::string& dataFolder,
                              const std::vector<std::string>& sourceFolders);

}  // namespace zemra
