#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/ExternalUrl.h"
#include "core/Outcome.h"

namespace zentavo {

// HTTP operations accept http and https URLs with any host and port.
[[nodiscard]] Status checkHttpUrl(std::string_view url);

// "/a/./b/../c" as "/a/c", without looking at the file system; nothing for a relative path.
std::optional<std::string> normalizedAbsolutePath(std::string_view path);

// True when `path` is `folder` or lies below it (both absolute and normalised).
bool isInsideOrSame(std::string_view folder, std::string_view path);

// The folder file writes are confined to: the configured Downloads folder, unless it is missing or
// resolves to the home folder, a folder above it or "/" (as when the user's Downloads folder was
// deleted and the desktop answers the home folder instead); then "<home>/Downloads", under the
// same rule. Fails when neither qualifies.
[[nodiscard]] Outcome<std::string> chooseDownloadsFolder(const std::string& configured, const std::string& home);

// A file target confined to a folder: the real folder the file lands in and the file's name.
struct ConfinedTarget {
  std::string realDirectory;      // symlinks resolved, inside the real root
  std::string relativeDirectory;  // realDirectory relative to the real root ("" for the root)
  std::string fileName;
};

// Checks that `path` names a file inside `root`, with "..", "." and symbolic links resolved.
// Containment is checked before existence. The parent folder must exist, the file name itself
// must not be a symbolic link, and no name inside `root` may start with ".".
[[nodiscard]] Outcome<ConfinedTarget> confineToFolder(const std::string& root, const std::string& path);

// A file opened for writing by openFileInside: its descriptor (the caller closes it), or, when the
// file exists and was not to be replaced, no descriptor and `exists`.
struct OpenedFile {
  int fd = -1;
  bool exists = false;
};

// Opens a file inside `root` for writing, under the rules of confineToFolder and with the folders
// opened as writeFileInside does. Without `replace` an existing file is left alone and answered as
// `exists`; with it, the file is emptied. A symbolic link or anything but a regular file fails.
[[nodiscard]] Outcome<OpenedFile> openFileInside(const std::string& root, const std::string& path, bool replace);

// Writes every byte to `fd`, retrying after interruptions.
[[nodiscard]] Status writeAll(int fd, std::string_view bytes);

// Creates or replaces the file with exactly `bytes`. The folders are opened one by one from the
// real root without following links, and the bytes go to a temporary file that is renamed over
// the target, so a link swapped in after the check cannot redirect the write.
[[nodiscard]] Status writeFileInside(const std::string& root, const std::string& path, std::string_view bytes);

}  // namespace zentavo
