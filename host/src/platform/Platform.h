#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Outcome.h"

namespace zentavo {

// Where the user's folders are.
class SystemPaths {
 public:
  virtual ~SystemPaths() = default;
  // The folder file writes are confined to (core/Scopes.h: chooseDownloadsFolder).
  virtual Outcome<std::string> downloadsDir() const = 0;
  virtual std::string joinPath(const std::vector<std::string>& pieces) const = 0;
};

// Hands a URL to the desktop's default handler.
class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual void openUri(const std::string& uri, std::function<void(Status)> done) = 0;
};

// The operating system's protected per-user credential store.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  virtual void read(const std::string& name, std::function<void(Outcome<std::optional<std::string>>)> done) = 0;
  virtual void write(const std::string& name, const std::string& text, std::function<void(Status)> done) = 0;
  virtual void remove(const std::string& name, std::function<void(Status)> done) = 0;
};

}  // namespace zentavo
