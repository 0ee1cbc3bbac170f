#pragma once

#include <deque>
#include <mutex>
#include <string>

#include "core/TaskPoster.h"
#include "platform/Platform.h"

namespace zentavo {

// Runs posted tasks on the default GLib main context, in the order they were posted.
// Tasks still waiting when the poster is destroyed are dropped without running. A task that throws
// is reported on standard error and the next one runs.
class GlibTaskPoster final : public TaskPoster {
 public:
  GlibTaskPoster() = default;
  ~GlibTaskPoster() override;
  GlibTaskPoster(const GlibTaskPoster&) = delete;
  GlibTaskPoster& operator=(const GlibTaskPoster&) = delete;

  void post(std::function<void()> task) override;

 private:
  static int drain(void* self);
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  unsigned source_ = 0;  // the scheduled idle source, 0 when none
};

class GlibSystemPaths final : public SystemPaths {
 public:
  Outcome<std::string> downloadsDir() const override;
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
