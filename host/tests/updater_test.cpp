/*
 * Tests checkPackageVersion, which weighs a downloaded package's version text against the offered
 * and running versions, and removeLeftoverDownloads, which clears stale package downloads from a
 * folder. Version errors are compared word for word.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "updater/Updater.h"

namespace zentavo {
namespace {

namespace fs = std::filesystem;

// Calls value() without checking, so every version given to it in these tests must parse.
SemanticVersion version(const char* text) { return SemanticVersion::parse(text).value(); }

// A manifest that names a far newer version must not get an older signed package installed.
TEST(UpdatePackageVersion, MustBeTheOfferedOneAndNewerThanTheRunningProgram) {
  // Build metadata is ignored when matching the offered version, since 2.3.0+build.7 passes for
  // 2.3.0, but a prerelease tag is not. The package 1.0.0 offered as 99.0.0 is also older than
  // 2.2.9, yet its error names the offered one, so that check runs before the newer check.
  struct Case {
    const char* packaged;
    const char* offered;
    const char* running;
    const char* failure;  // nullptr: accepted
  } cases[] = {
      {"2.3.0", "2.3.0", "2.2.9", nullptr},
      {"2.3.0+build.7", "2.3.0", "2.2.9", nullptr},
      {"2.3.0-rc.1", "2.3.0-rc.1", "2.2.9", nullptr},
      {"1.0.0", "99.0.0", "2.2.9", "the package is version 1.0.0, not the offered one"},
      {"2.3.0-rc.1", "2.3.0", "2.2.9", "the package is version 2.3.0-rc.1, not the offered one"},
      {"2.2.9", "2.2.9", "2.2.9", "the package's version 2.2.9 is not newer than this program"},
      {"2.1.0", "2.1.0", "2.2.9", "the package's version 2.1.0 is not newer than this program"},
      {"2.3", "2.3.0", "2.2.9", "the package's version 2.3 is not a version"},
      {"1:2.3.0", "2.3.0", "2.2.9", "the package's version 1:2.3.0 is not a version"},
  };
  for (const auto& c : cases) {
    Status checked = checkPackageVersion(c.packaged, version(c.offered), version(c.running));
    if (c.failure == nullptr) {
      EXPECT_TRUE(checked.ok()) << c.packaged << ": " << checked.error();
    } else {
      ASSERT_FALSE(checked.ok()) << c.packaged << " offered as " << c.offered;
      EXPECT_EQ(checked.error(), c.failure);
    }
  }
}

TEST(UpdateDownloads, LeftoversAreRemovedButNotADownloadInProgress) {
  std::string pattern = (fs::temp_directory_path() / "zentavo-updates-XXXXXX").string();
  fs::path folder = ::mkdtemp(pattern.data());
  auto write = [&](const char* name) { std::ofstream(folder / name) << "partial"; };
  write("package-abc123");
  write("package-inuse1");
  write("other-file");
  // The symlink points outside the folder. The test checks that the link goes while /etc/passwd
  // stays, so the cleanup must not follow it.
  fs::create_symlink("/etc/passwd", folder / "package-link00");
  int inUse = ::open((folder / "package-inuse1").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(inUse, 0);
  // The exclusive lock stands for a download in progress. After the descriptor is closed the lock
  // is gone, and the second call removes the file.
  ASSERT_EQ(::flock(inUse, LOCK_EX), 0);

  removeLeftoverDownloads(folder.string());
  EXPECT_FALSE(fs::exists(folder / "package-abc123"));
  EXPECT_FALSE(fs::is_symlink(folder / "package-link00"));
  EXPECT_TRUE(fs::exists("/etc/passwd"));
  EXPECT_TRUE(fs::exists(folder / "package-inuse1")) << "another window's download is left alone";
  EXPECT_TRUE(fs::exists(folder / "other-file"));

  ::close(inUse);
  removeLeftoverDownloads(folder.string());
  EXPECT_FALSE(fs::exists(folder / "package-inuse1"));
  removeLeftoverDownloads((folder / "missing").string());  // no folder: nothing to do
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zentavo
