#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "updater/PackageInstaller.h"

namespace zentavo {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAppId = "com.zentavo.desktop";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A scratch home folder with a package builder (dpkg-deb, as the release script uses).
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "zentavo-install-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(home());
  }
  ~Scratch() { fs::remove_all(root_); }
  fs::path home() const { return root_ / "home"; }
  fs::path dataHome() const { return home() / ".local/share"; }

  // Builds a package whose files are given as path → contents (a contents "->x" makes a link).
  fs::path package(const std::string& name, const std::map<std::string, std::string>& files) {
    fs::path tree = root_ / ("tree-" + name);
    writeFile(tree / "DEBIAN/control",
              "Package: zentavo\nVersion: 2.3.0\nArchitecture: amd64\nMaintainer: Zentavo <dev@zentavo.example>\n"
              "Description: test package\n");
    for (const auto& [path, contents] : files) {
      if (contents.rfind("->", 0) == 0) {
        fs::create_directories((tree / path).parent_path());
        fs::create_symlink(contents.substr(2), tree / path);
      } else {
        writeFile(tree / path, contents);
      }
    }
    fs::path deb = root_ / (name + ".deb");
    std::string command = "dpkg-deb --root-owner-group -Zgzip --build '" + tree.string() + "' '" + deb.string() +
                          "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return deb;
  }

  fs::path root_;
};

TEST(PackageInstaller, ReplacesACopyUnderHomeAndMakesAPerUserCopyOtherwise) {
  struct Case {
    const char* running;
    const char* home;
    const char* target;
    bool perUser;
  };
  const Case cases[] = {
      {"/home/ana/.local/bin/zentavo", "/home/ana", "/home/ana/.local/bin/zentavo", false},
      {"/home/ana/apps/zentavo", "/home/ana/", "/home/ana/apps/zentavo", false},
      {"/usr/bin/zentavo", "/home/ana", "/home/ana/.local/bin/zentavo", true},
      {"/home/anabel/zentavo", "/home/ana", "/home/ana/.local/bin/zentavo", true},
      {"/opt/zentavo/zentavo", "/", "/.local/bin/zentavo", true},
  };
  for (const auto& c : cases) {
    InstallPlan plan = planInstall({c.running, c.home, std::string(c.home) + "/.local/share", kAppId});
    EXPECT_EQ(fs::path(plan.target).lexically_normal(), fs::path(c.target)) << c.running;
    EXPECT_EQ(plan.perUserCopy, c.perUser) << c.running;
  }
}

TEST(PackageInstaller, PointsTheDesktopEntryAtTheCopy) {
  const std::string packaged =
      "[Desktop Entry]\nName=Zentavo\nExec=zentavo %U\nTryExec=zentavo\nIcon=com.zentavo.desktop\n";
  EXPECT_EQ(desktopEntryFor(packaged, "/home/ana/.local/bin/zentavo"),
            "[Desktop Entry]\nName=Zentavo\nExec=/home/ana/.local/bin/zentavo %U\n"
            "TryExec=/home/ana/.local/bin/zentavo\nIcon=com.zentavo.desktop\n");
  EXPECT_EQ(desktopEntryFor("Exec=zentavo\n", "/home/my user/.local/bin/zentavo"),
            "Exec=\"/home/my user/.local/bin/zentavo\"\n");
}

TEST(PackageInstaller, InstallsThePackagedProgramInPlaceOfTheRunningCopy) {
  Scratch scratch;
  fs::path running = scratch.home() / "apps/zentavo";
  writeFile(running, "old program");
  fs::path deb = scratch.package("good", {{"usr/bin/zentavo", "new program"}});

  DebPackageInstaller installer({running.string(), scratch.home().string(), scratch.dataHome().string(), kAppId});
  auto installed = installer.install(deb.string());
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(installed.value(), running.string());
  EXPECT_EQ(readFile(running), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(running.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(running.parent_path()), fs::directory_iterator()), 1);
}

TEST(PackageInstaller, ASystemInstallGetsAPerUserCopyWithItsDesktopEntryAndIcons) {
  Scratch scratch;
  fs::path deb = scratch.package(
      "full", {{"usr/bin/zentavo", "new program"},
               {"usr/share/applications/com.zentavo.desktop.desktop", "[Desktop Entry]\nExec=zentavo %U\n"},
               {"usr/share/icons/hicolor/scalable/apps/com.zentavo.desktop.svg", "<svg/>"},
               {"usr/share/icons/hicolor/48x48/apps/com.zentavo.desktop.png", "png"}});

  DebPackageInstaller installer({"/usr/bin/zentavo", scratch.home().string(), scratch.dataHome().string(), kAppId});
  auto installed = installer.install(deb.string());
  ASSERT_TRUE(installed.ok()) << installed.error();
  fs::path copy = scratch.home() / ".local/bin/zentavo";
  EXPECT_EQ(installed.value(), copy.string());
  EXPECT_EQ(readFile(copy), "new program");
  EXPECT_EQ(readFile(scratch.dataHome() / "applications/com.zentavo.desktop.desktop"),
            "[Desktop Entry]\nExec=" + copy.string() + " %U\n");
  EXPECT_EQ(readFile(scratch.dataHome() / "icons/hicolor/scalable/apps/com.zentavo.desktop.svg"), "<svg/>");
  EXPECT_EQ(readFile(scratch.dataHome() / "icons/hicolor/48x48/apps/com.zentavo.desktop.png"), "png");
}

TEST(PackageInstaller, ReadsThePackagesOwnVersion) {
  Scratch scratch;
  DebPackageInstaller installer({"/usr/bin/zentavo", scratch.home().string(), scratch.dataHome().string(), kAppId});
  auto version = installer.packageVersion(scratch.package("v", {{"usr/bin/zentavo", "program"}}).string());
  ASSERT_TRUE(version.ok()) << version.error();
  EXPECT_EQ(version.value(), "2.3.0");
  fs::path notAPackage = scratch.root_ / "junk.deb";
  writeFile(notAPackage, "not a package");
  EXPECT_FALSE(installer.packageVersion(notAPackage.string()).ok());
}

TEST(PackageInstaller, ABrokenPackageLeavesTheInstalledProgramAlone) {
  Scratch scratch;
  fs::path running = scratch.home() / ".local/bin/zentavo";
  writeFile(running, "old program");
  fs::path notADeb = scratch.root_ / "setup.exe";
  writeFile(notADeb, "MZ not a package");

  struct Case {
    const char* name;
    fs::path package;
    const char* failure;
  };
  const Case cases[] = {
      {"not a package", notADeb, "could not be unpacked"},
      {"no program inside", scratch.package("empty", {{"usr/share/doc/zentavo/README", "x"}}), "holds no program"},
      {"the program is a link", scratch.package("link", {{"usr/bin/zentavo", "->/bin/sh"}}), "holds no program"},
      {"the program is empty", scratch.package("zero", {{"usr/bin/zentavo", ""}}), "holds no program"},
  };
  DebPackageInstaller installer({running.string(), scratch.home().string(), scratch.dataHome().string(), kAppId});
  for (const auto& c : cases) {
    auto installed = installer.install(c.package.string());
    ASSERT_FALSE(installed.ok()) << c.name;
    EXPECT_NE(installed.error().find(c.failure), std::string::npos) << c.name << ": " << installed.error();
    EXPECT_EQ(readFile(running), "old program") << c.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(running.parent_path()), fs::directory_iterator()), 1) << c.name;
  }
}

}  // namespace
}  // namespace zentavo
