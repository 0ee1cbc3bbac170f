#include "core/Scopes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <optional>
#include <vector>

#include "core/UrlText.h"

namespace zentavo {

namespace {

std::string lowerPrefix(std::string_view text, std::size_t count) {
  std::string out(text.substr(0, count));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string systemError(int code) { return std::strerror(code); }

std::string realPath(const std::string& path, int& errorCode) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) {
    errorCode = errno;
    return {};
  }
  errorCode = 0;
  return buffer;
}

std::vector<std::string_view> splitComponents(std::string_view relative) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    if (end > start) parts.emplace_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

Status checkHttpUrl(std::string_view url) {
  std::string head = lowerPrefix(url, 8);
  bool http = head.rfind("http://", 0) == 0;
  bool https = head.rfind("https://", 0) == 0;
  if (!http && !https) return fail("URL scheme is not allowed (only http and https): " + urlForMessages(url));
  if (url.size() <= (http ? 7u : 8u)) return fail("URL has no host");
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return fail("URL contains a control character");
  }
  return success();
}

std::optional<std::string> normalizedAbsolutePath(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::vector<std::string_view> kept;
  for (std::string_view part : splitComponents(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out;
  for (std::string_view part : kept) {
    out += '/';
    out += part;
  }
  return out.empty() ? "/" : out;
}

bool isInsideOrSame(std::string_view folder, std::string_view path) {
  if (path == folder) return true;
  if (folder == "/") return path.size() > 1 && path.front() == '/';
  return path.size() > folder.size() && path.substr(0, folder.size()) == folder && path[folder.size()] == '/';
}

Outcome<std::string> chooseDownloadsFolder(const std::string& configured, const std::string& home) {
  auto real = [](const std::string& path) -> std::optional<std::string> {
    int code = 0;
    std::string resolved = realPath(path, code);
    if (!resolved.empty()) return resolved;
    return normalizedAbsolutePath(path);
  };
  auto realHome = real(home);
  if (!realHome) return fail("the home folder is not known");
  // A folder that holds the home folder (or is it) would open the whole home to file writes.
  auto usable = [&](const std::string& candidate) {
    auto resolved = real(candidate);
    return resolved && !isInsideOrSame(*resolved, *realHome);
  };
  if (!configured.empty() && usable(configured)) return configured;
  std::string fallback = (home.empty() || home.back() != '/' ? home + "/" : home) + "Downloads";
  if (usable(fallback)) return fallback;
  return fail("the Downloads folder resolves to the home folder or one of its parents");
}

namespace {

// C0 controls, DEL, and the C1 controls as UTF-8 encodes them (U+0080 to U+009F).
bool hasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

}  // namespace

Outcome<ConfinedTarget> confineToFolder(const std::string& root, const std::string& path) {
  if (path.empty()) return fail("path is empty");
  if (path.find('\0') != std::string::npos) return fail("path contains a NUL character");
  if (path.front() != '/') return fail("path is not absolute");
  if (path.back() == '/') return fail("path names a folder, not a file");

  std::size_t slash = path.rfind('/');
  std::string parent = slash == 0 ? "/" : path.substr(0, slash);
  std::string name = path.substr(slash + 1);
  if (name == "." || name == "..") return fail("path names a folder, not a file");

  // Containment is decided before anything about the file system is answered, so that the errors
  // do not tell which folders exist outside the Downloads folder.
  int code = 0;
  std::string realRoot = realPath(root, code);
  if (realRoot.empty()) return fail("Downloads folder is not available: " + systemError(code));
  auto lexical = normalizedAbsolutePath(path);
  auto lexicalRoot = normalizedAbsolutePath(root);
  if (!lexical || !lexicalRoot ||
      !(isInsideOrSame(*lexicalRoot, *lexical) || isInsideOrSame(realRoot, *lexical)) ||
      *lexical == *lexicalRoot || *lexical == realRoot) {
    return fail("path is outside the Downloads folder");
  }

  std::string realParent = realPath(parent, code);
  if (realParent.empty()) return fail("folder does not exist: " + parent);

  std::string relative;
  if (realParent == realRoot) {
    relative.clear();
  } else if (realRoot != "/" && isInsideOrSame(realRoot, realParent)) {
    relative = realParent.substr(realRoot.size() + 1);
  } else {
    return fail("path is outside the Downloads folder");
  }

  // Hidden names (".bashrc", ".config/...") are never written, whatever the folder.
  if (name.front() == '.') return fail("names starting with \".\" are not written");
  for (std::string_view part : splitComponents(relative)) {
    if (part.front() == '.') return fail("names starting with \".\" are not written");
  }

  // Line breaks, escape sequences and other control characters never go into a name: they
  // mislead a terminal or a file list that shows it.
  if (hasControlCharacter(name)) return fail("names with control characters are not written");
  for (std::string_view part : splitComponents(relative)) {
    if (hasControlCharacter(part)) return fail("names with control characters are not written");
  }

  struct stat info {};
  if (::lstat((realParent + "/" + name).c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) return fail("path is a symbolic link");
    if (S_ISDIR(info.st_mode)) return fail("path names a folder, not a file");
  }
  return ConfinedTarget{realParent, relative, name};
}

namespace {

// The target's folder, opened one folder at a time from the real root without following links.
Status openTargetFolder(const std::string& root, const ConfinedTarget& t, Fd& dir) {
  int code = 0;
  std::string realRoot = realPath(root, code);
  if (realRoot.empty()) return fail("Downloads folder is not available: " + systemError(code));

  dir.reset(::open(realRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return fail("cannot open the Downloads folder: " + systemError(errno));
  for (std::string_view part : splitComponents(t.relativeDirectory)) {
    int next = ::openat(dir.get(), std::string(part).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return fail("cannot open folder " + std::string(part) + ": " + systemError(errno));
    dir.reset(next);
  }
  return success();
}

}  // namespace

Outcome<OpenedFile> openFileInside(const std::string& root, const std::string& path, bool replace) {
  auto target = confineToFolder(root, path);
  if (!target) return fail(target.error());
  Fd dir;
  Status opened = openTargetFolder(root, target.value(), dir);
  if (!opened) return fail(opened.error());
  const std::string& name = target.value().fileName;

  struct stat info {};
  if (::fstatat(dir.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return fail("path is a symbolic link");
    if (!S_ISREG(info.st_mode)) return fail("path is not a regular file");
    if (!replace) return OpenedFile{-1, true};
  }
  // O_EXCL without `replace`: a file that appeared since the check is still not truncated.
  int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  int fd = ::openat(dir.get(), name.c_str(), flags, 0666);
  if (fd < 0 && errno == EEXIST && !replace) return OpenedFile{-1, true};
  if (fd < 0) return fail("cannot create the file: " + systemError(errno));
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail("path is not a regular file");
  }
  return OpenedFile{fd, false};
}

Status writeAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return fail("cannot write the file: " + systemError(errno));
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return success();
}

Status writeFileInside(const std::string& root, const std::string& path, std::string_view bytes) {
  auto target = confineToFolder(root, path);
  if (!target) return fail(target.error());
  const ConfinedTarget& t = target.value();

  Fd dir;
  Status opened = openTargetFolder(root, t, dir);
  if (!opened) return fail(opened.error());

  struct stat info {};
  if (::fstatat(dir.get(), t.fileName.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) return fail("path is a symbolic link");
    if (!S_ISREG(info.st_mode)) return fail("path is not a regular file");
  }

  std::random_device random;
  std::string tmpName = ".zentavo-" + std::to_string(random()) + ".tmp";
  Fd file(::openat(dir.get(), tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (file.get() < 0) return fail("cannot create the file: " + systemError(errno));

  Status written = writeAll(file.get(), bytes);
  if (!written) {
    ::unlinkat(dir.get(), tmpName.c_str(), 0);
    return written;
  }
  if (::fsync(file.get()) != 0) {
    int err = errno;
    ::unlinkat(dir.get(), tmpName.c_str(), 0);
    return fail("cannot write the file: " + systemError(err));
  }
  file.reset(-1);
  if (::renameat(dir.get(), tmpName.c_str(), dir.get(), t.fileName.c_str()) != 0) {
    int err = errno;
    ::unlinkat(dir.get(), tmpName.c_str(), 0);
    return fail("cannot replace the file: " + systemError(err));
  }
  return success();
}

}  // namespace zentavo
