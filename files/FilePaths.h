#pragma once

#include <string>

#include "files/FileError.h"

// Path helpers the file layer's reader and replacer share.

namespace zemra {

// The folder part of `path`: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);

// The part after the last slash.
std::string NameOf(const std::string& path);

// The error for a failed step on `path`; a missing file is told from a missing folder by
// looking at the folder of `located`, the file the step actually worked on.
FileError MakeFileError(FileStep step, int error, const std::string& path,
                        const std::string& located);

}  // namespace zemra
