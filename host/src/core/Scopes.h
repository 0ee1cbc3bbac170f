#pragma once

#include <string>
#include <string_view>

#include "core/Outcome.h"

namespace zentavo {

// HTTP operations accept http and https URLs with any host and port.
Status checkHttpUrl(std::string_view url);

// External opening accepts only ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
Status checkExternalUrl(std::string_view url);

// A file target confined to a folder: the real folder the file lands in and the file's name.
struct ConfinedTarget {
  std::string realDirectory;      // symlinks resolved, inside the real root
  std::string relativeDirectory;  // realDirectory relative to the real root ("" for the root)
  std::string fileName;
};

// Checks that `path` names a file inside `root`, with "..", "." and symbolic links resolved.
// The parent folder must exist. The file name itself must not be a symbolic link.
Outcome<ConfinedTarget> confineToFolder(const std::string& root, const std::string& path);

// Creates or replaces the file with exactly `bytes`. The folders are opened one by one from the
// real root without following links, and the bytes go to a temporary file that is renamed over
// the target, so a link swapped in after the check cannot redirect the write.
Status writeFileInside(const std::string& root, const std::string& path, std::string_view bytes);

}  // namespace zentavo
