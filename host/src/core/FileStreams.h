#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/Outcome.h"

namespace zentavo {

// Files of the Downloads folder that the page writes piece by piece (an export of every hit of a
// search): opened once, appended to, closed. The page holds a handle; every handle of a page is
// closed when the page goes away. Open, append and close may run on a worker thread while the
// main thread drops every handle: a write in progress keeps its file open until it is done.
class FileStreams {
 public:
  static constexpr std::size_t kMaxOpen = 8;

  struct Opened {
    std::uint64_t handle = 0;  // 0 when the file exists and was not to be replaced
    bool exists = false;
  };

  // A new file inside `root` (the rules of confineToFolder), or an existing one emptied when
  // `replace` is set. An existing file without `replace` answers `exists` and is not touched.
  [[nodiscard]] Outcome<Opened> open(const std::string& root, const std::string& path, bool replace);
  [[nodiscard]] Status append(std::uint64_t handle, std::string_view bytes);
  // Flushes the file to disk and releases the handle.
  [[nodiscard]] Status close(std::uint64_t handle);
  // Releases every handle (the page reloaded, or the program ends); what was written stays.
  void closeAll();
  std::size_t openCount() const;

 private:
  struct File;
  std::shared_ptr<File> find(std::uint64_t handle) const;

  mutable std::mutex mutex_;
  std::uint64_t nextHandle_ = 1;
  std::unordered_map<std::uint64_t, std::shared_ptr<File>> files_;
};

}  // namespace zentavo
