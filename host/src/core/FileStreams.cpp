/*
 * Keeps numbered handles to files opened inside a root folder so that a file can be written in
 * pieces. open registers a shared File under mutex_, and append and close look it up and serialise
 * writes through the file's own mutex. A descriptor closes when the last shared_ptr to its File is
 * released.
 */
#include "core/FileStreams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Scopes.h"

namespace zentavo {

// Owns the descriptor; copying is deleted so it is closed once, by the destructor.
struct FileStreams::File {
  explicit File(int descriptor) : fd(descriptor) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { ::close(fd); }
  int fd;
  // One write at a time per file, so pieces never interleave.
  std::mutex writing;
};

Outcome<FileStreams::Opened> FileStreams::open(const std::string& root, const std::string& path, bool replace) {
  {
    std::lock_guard lock(mutex_);
    if (files_.size() >= kMaxOpen) return fail("too many open files (at most " + std::to_string(kMaxOpen) + ")");
  }
  auto opened = openFileInside(root, path, replace);
  if (!opened) return fail(opened.error());
  // When openFileInside reports an existing file, handle 0 is answered and nothing is kept.
  if (opened.value().exists) return Opened{0, true};
  auto file = std::make_shared<File>(opened.value().fd);
  std::lock_guard lock(mutex_);
  // Checked again because mutex_ was released while openFileInside ran, so other opens may have
  // filled the table.
  if (files_.size() >= kMaxOpen) return fail("too many open files (at most " + std::to_string(kMaxOpen) + ")");
  std::uint64_t handle = nextHandle_++;
  files_.emplace(handle, std::move(file));
  return Opened{handle, false};
}

std::shared_ptr<FileStreams::File> FileStreams::find(std::uint64_t handle) const {
  std::lock_guard lock(mutex_);
  auto found = files_.find(handle);
  return found == files_.end() ? nullptr : found->second;
}

Status FileStreams::append(std::uint64_t handle, std::string_view bytes) {
  auto file = find(handle);
  if (!file) return fail("unknown file handle " + std::to_string(handle));
  std::lock_guard lock(file->writing);
  return writeAll(file->fd, bytes);
}

Status FileStreams::close(std::uint64_t handle) {
  std::shared_ptr<File> file;
  {
    std::lock_guard lock(mutex_);
    auto found = files_.find(handle);
    if (found == files_.end()) return fail("unknown file handle " + std::to_string(handle));
    // Removing the entry first makes later appends fail as unknown; locking writing lets an append
    // already holding the File finish before fsync.
    file = std::move(found->second);
    files_.erase(found);
  }
  std::lock_guard lock(file->writing);
  if (::fsync(file->fd) != 0) return fail(std::string("cannot write the file: ") + std::strerror(errno));
  return success();
}

void FileStreams::closeAll() {
  std::unordered_map<std::uint64_t, std::shared_ptr<File>> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(files_);
  }
}

std::size_t FileStreams::openCount() const {
  std::lock_guard lock(mutex_);
  return files_.size();
}

}  // namespace zentavo
