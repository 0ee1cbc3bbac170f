#pragma once

#include <string>

#include "core/Outcome.h"

namespace zentavo {

// Puts a verified release package in place and names the executable to restart into.
class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // The version the package says it holds (read only after its signature verified).
  virtual Outcome<std::string> packageVersion(const std::string& packagePath) = 0;
  virtual Outcome<std::string> install(const std::string& packagePath) = 0;
};

// Where a Linux update goes.
struct InstallLocation {
  std::string runningExecutable;  // the program that runs now (its real path)
  std::string homeDir;
  std::string dataHome;           // $XDG_DATA_HOME
  std::string appId;              // names the desktop entry and the icons
};

// The user's own copy is replaced where it stands: a program under the home folder. A program
// installed elsewhere (/usr/bin from the system package) belongs to the package manager, so the
// update becomes a per-user install in ~/.local/bin with a desktop entry of the same id in
// $XDG_DATA_HOME/applications, which takes precedence over the system one.
struct InstallPlan {
  std::string target;
  bool perUserCopy = false;
};
InstallPlan planInstall(const InstallLocation& location);

// Installs a Debian package of the program for the current user, without questions: the
// package is unpacked with dpkg-deb into a folder beside the target, its usr/bin/zentavo is
// renamed over the target (atomic; the running program keeps its open file), and for a per-user
// copy the desktop entry (Exec pointing at the copy) and the icons are placed as well.
class DebPackageInstaller final : public PackageInstaller {
 public:
  explicit DebPackageInstaller(InstallLocation location) : location_(std::move(location)) {}
  // The control file's Version field (dpkg-deb -f).
  Outcome<std::string> packageVersion(const std::string& packagePath) override;
  Outcome<std::string> install(const std::string& packagePath) override;

 private:
  InstallLocation location_;
};

// The desktop entry text with every Exec= line pointing at `program`.
std::string desktopEntryFor(const std::string& packagedEntry, const std::string& program);

}  // namespace zentavo
