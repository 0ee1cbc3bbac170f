/*
 * Installs an update package by unpacking it with dpkg-deb into a temporary folder next to the
 * target, then renaming the packaged program over the target. planInstall chooses the target from
 * where the running program lives and decides whether a per-user copy with a desktop entry and
 * icons is needed. install then creates the target folder, stages and checks the program, places
 * the desktop files if needed, and renames last. The StagingFolder guard removes the staging
 * folder on every return from install, after the program has been moved out of it.
 */
#include "updater/PackageInstaller.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zentavo {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPackagedProgram = "usr/bin/zentavo";
constexpr std::size_t kMaxDesktopEntry = 64 * 1024;

// An empty folder or the root never counts as containing anything. The path must be strictly
// longer than the folder plus a slash: for "/home/a", "/home/a/bin/x" is inside, but "/home/ab/x"
// and "/home/a/" are not.
bool isInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || folder == "/") return false;
  std::string prefix = folder.back() == '/' ? folder : folder + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

std::string realPathOf(const std::string& path) {
  // A path that cannot be resolved is returned unchanged rather than treated as an error.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string out = resolved;
  std::free(resolved);
  return out;
}

// Removes the staging folder whatever happens.
struct StagingFolder {
  std::string path;
  // An empty path means nothing was created, so nothing is removed. Removal errors are ignored
  // because this runs in a destructor.
  ~StagingFolder() {
    if (path.empty()) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::string withoutLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Runs dpkg-deb with `arguments`; answers what it wrote to standard output.
Outcome<std::string> runDpkgDeb(std::vector<const char*> argv, const std::string& failure) {
  // argv[0] names the program, which G_SPAWN_SEARCH_PATH finds through PATH. g_spawn_sync needs
  // the list to end with a null pointer.
  argv.insert(argv.begin(), "dpkg-deb");
  argv.push_back(nullptr);
  gchar* output = nullptr;
  gchar* errors = nullptr;
  gint status = 0;
  GError* error = nullptr;
  gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                              nullptr, &output, &errors, &status, &error);
  if (!ran) {
    // The GLib error is copied into a string and cleared before returning.
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot run dpkg-deb: " + text);
  }
  // The GLib-owned output buffers are copied into strings and freed before any return below.
  std::string out = output != nullptr ? output : "";
  std::string detail = errors != nullptr ? errors : "";
  g_free(output);
  g_free(errors);
  // A failed exit becomes the caller's message plus at most 300 characters of dpkg-deb's standard
  // error, with trailing line ends removed.
  if (!g_spawn_check_wait_status(status, nullptr)) return fail(failure + ": " + withoutLineEnds(detail).substr(0, 300));
  return out;
}

Status unpack(const std::string& package, const std::string& into) {
  auto unpacked = runDpkgDeb({"-x", package.c_str(), into.c_str()}, "the package could not be unpacked");
  if (!unpacked) return fail(unpacked.error());
  return success();
}

// Writes beside the target under a ".new" name and renames it over the target, so readers see
// either the old file or the new one, never a partial one.
Status writeFileAtomically(const fs::path& target, const std::string& text, mode_t mode) {
  std::error_code error;
  fs::create_directories(target.parent_path(), error);
  if (error) return fail("cannot create " + target.parent_path().string() + ": " + error.message());
  fs::path temporary = target;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    // The stream is checked after flushing, so an error that only shows up at flush still fails
    // the write.
    if (!out) return fail("cannot write " + temporary.string());
  }
  ::chmod(temporary.c_str(), mode);
  // If the rename fails, the temporary file is removed so it does not linger.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    std::string why = std::strerror(errno);
    fs::remove(temporary, error);
    return fail("cannot replace " + target.string() + ": " + why);
  }
  return success();
}

std::string readSmallFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads at most 64 KiB. A longer entry is cut at that size, and a missing file yields empty
  // text.
  std::string text(kMaxDesktopEntry, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The desktop entry and icons of a per-user copy. Regular files only: nothing in the package
// can make this follow a link out of the staging folder.
Status placeDesktopFiles(const fs::path& staging, const InstallLocation& location, const std::string& program) {
  fs::path entry = staging / "usr/share/applications" / (location.appId + ".desktop");
  // symlink_status does not follow links, so a link with the entry's name is skipped rather than
  // read.
  if (fs::is_regular_file(fs::symlink_status(entry))) {
    Status written = writeFileAtomically(fs::path(location.dataHome) / "applications" / (location.appId + ".desktop"),
                                         desktopEntryFor(readSmallFile(entry), program), 0644);
    if (!written) return written;
  }
  fs::path icons = staging / "usr/share/icons";
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(icons))) return success();
  // The loop stops at the first error from the iterator, relative, create_directories or
  // copy_file, and that error is reported.
  for (auto it = fs::recursive_directory_iterator(icons, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // Skips links and anything that is not a regular file.
    if (!it->is_regular_file() || it->is_symlink()) continue;
    fs::path relative = fs::relative(it->path(), icons, error);
    if (error) break;
    fs::path target = fs::path(location.dataHome) / "icons" / relative;
    fs::create_directories(target.parent_path(), error);
    if (error) break;
    // Each icon keeps its relative path under the data home's icons folder and replaces any file
    // already there.
    fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
    if (error) break;
  }
  if (error) return fail("cannot place the icons: " + error.message());
  return success();
}

std::string quoteExec(const std::string& program) {
  // A path with none of these characters is written as is. Otherwise it is wrapped in double
  // quotes, and only the double quote, backtick, dollar and backslash get a backslash inside them;
  // /home/a b/x becomes "/home/a b/x" with the quotes included.
  bool plain = program.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string::npos;
  if (plain) return program;
  std::string out = "\"";
  for (char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

InstallPlan planInstall(const InstallLocation& location) {
  std::string home = realPathOf(location.homeDir);
  // The running path is matched against the real path of the home folder, so a home reached
  // through a link still counts. Such a copy is replaced in place, with no desktop files.
  if (isInside(location.runningExecutable, home)) return {location.runningExecutable, false};
  // Otherwise the copy goes to .local/bin under the home folder as given, not under its resolved
  // form.
  return {(fs::path(location.homeDir) / ".local/bin/zentavo").string(), true};
}

std::string desktopEntryFor(const std::string& packagedEntry, const std::string& program) {
  std::istringstream in(packagedEntry);
  std::string out;
  std::string line;
  while (std::getline(in, line)) {
    // Only lines starting with these keys change. Every other line is copied unchanged, and each
    // output line ends with one "\n".
    if (line.rfind("Exec=", 0) == 0 || line.rfind("TryExec=", 0) == 0) {
      std::string key = line.substr(0, line.find('=') + 1);
      std::string value = line.substr(key.size());
      std::size_t space = value.find(' ');
      // Exec keeps everything from the first space on, so "Exec=zentavo %U" becomes
      // "Exec=/home/u/.local/bin/zentavo %U". TryExec keeps only the program.
      std::string arguments = key == "Exec=" && space != std::string::npos ? value.substr(space) : "";
      line = key + quoteExec(program) + arguments;
    }
    out += line + "\n";
  }
  return out;
}

Outcome<std::string> DebPackageInstaller::packageVersion(const std::string& packagePath) {
  auto field = runDpkgDeb({"-f", packagePath.c_str(), "Version"}, "the package's version cannot be read");
  if (!field) return fail(field.error());
  std::string version = withoutLineEnds(field.value());
  // Empty output, or more than 256 characters after trimming line ends, counts as no version.
  if (version.empty() || version.size() > 256) return fail("the package names no version");
  return version;
}

Outcome<std::string> DebPackageInstaller::install(const std::string& packagePath) {
  InstallPlan plan = planInstall(location_);
  fs::path target(plan.target);
  std::error_code error;
  // The parent folder must exist before mkdtemp can make the staging folder in it.
  fs::create_directories(target.parent_path(), error);
  if (error) return fail("cannot create " + target.parent_path().string() + ": " + error.message());

  // Unpacked beside the target, so the final step is a rename within one file system.
  std::string pattern = (target.parent_path() / ".zentavo-update-XXXXXX").string();
  // mkdtemp replaces the six X's in pattern in place, so pattern then holds the created folder's
  // path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    return fail("cannot create a folder beside " + plan.target + ": " + std::strerror(errno));
  }
  StagingFolder staging{pattern};
  Status unpacked = unpack(packagePath, staging.path);
  if (!unpacked) return fail(unpacked.error());

  fs::path program = fs::path(staging.path) / kPackagedProgram;
  struct stat info {};
  // lstat does not follow links, so a link, a non-regular file or an empty file at the packaged
  // program's path is rejected.
  if (::lstat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
    return fail("the package holds no program at /" + std::string(kPackagedProgram));
  }
  if (::chmod(program.c_str(), 0755) != 0) return fail(std::string("cannot make the program executable: ") + std::strerror(errno));

  if (plan.perUserCopy) {
    // Desktop files are placed before the program is moved, so a failure here leaves the target
    // untouched.
    Status placed = placeDesktopFiles(staging.path, location_, plan.target);
    if (!placed) return fail(placed.error());
  }
  // The rename is the last step. Once it succeeds the staging folder no longer holds the program,
  // and the guard removes the rest.
  if (::rename(program.c_str(), target.c_str()) != 0) {
    return fail("cannot replace " + plan.target + ": " + std::strerror(errno));
  }
  return plan.target;
}

}  // namespace zentavo
