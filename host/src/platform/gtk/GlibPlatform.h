#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "http/HttpClient.h"
#include "platform/Platform.h"

namespace zentavo {

// Runs posted tasks on the default GLib main context, in the order they were posted.
class GlibTaskPoster final : public TaskPoster {
 public:
  void post(std::function<void()> task) override;

 private:
  static int drain(void* self);
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool scheduled_ = false;
};

class GlibSystemPaths final : public SystemPaths {
 public:
  std::string downloadsDir() const override;
  std::string joinPath(const std::vector<std::string>& pieces) const override;
};

class GioLauncher final : public Launcher {
 public:
  void openUri(const std::string& uri, std::function<void(Status)> done) override;
};

class SecretServiceStore final : public CredentialStore {
 public:
  explicit SecretServiceStore(std::string schemaName);
  void read(const std::string& name, std::function<void(Outcome<std::optional<std::string>>)> done) override;
  void write(const std::string& name, const std::string& text, std::function<void(Status)> done) override;
  void remove(const std::string& name, std::function<void(Status)> done) override;

 private:
  std::string schemaName_;
};

}  // namespace zentavo
