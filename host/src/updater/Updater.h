#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "core/Outcome.h"
#include "http/HttpClient.h"
#include "updater/Minisign.h"
#include "updater/PackageInstaller.h"
#include "updater/UpdateManifest.h"
#include "updater/UpdateTransport.h"

namespace zentavo {

struct UpdaterSettings {
  std::string endpoint;         // base URL + "/updates/latest.json"; empty: this build has none
  std::string publicKey;        // the minisign key file as one base64 text
  std::string currentVersion;
  std::string platform;         // the manifest entry this build reads
  std::string downloadFolder;   // where the package is kept until it is installed
  std::string caBundle;         // extra trusted certificates (test builds); empty: the default
};

// Checks the web site for a newer release and installs it. Network, signature check and the
// installation run on one worker thread, one job at a time; answers come back through the
// TaskPoster on the main thread.
class Updater {
 public:
  // The largest installer accepted; a download that grows past it is stopped.
  static constexpr std::size_t kMaxPackageBytes = 256 * 1024 * 1024;

  using CheckDone = std::function<void(Outcome<nlohmann::json>)>;  // UpdateInfo or null
  using Event = std::function<void(nlohmann::json)>;
  using InstallDone = std::function<void(Outcome<std::string>)>;   // the program to restart into

  // Fails when the settings cannot be used (an endpoint without a valid public key).
  static Outcome<std::unique_ptr<Updater>> create(UpdaterSettings settings, TaskPoster& mainThread,
                                                  PackageInstaller& installer);
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  void check(CheckDone done);
  // `onEvent` (may be empty) gets {"event": "Started", "data": {"contentLength"}}, then
  // {"event": "Progress", "data": {"chunkLength"}} messages and {"event": "Finished"}.
  void downloadAndInstall(std::uint64_t handle, Event onEvent, InstallDone done);

 private:
  Updater(UpdaterSettings settings, std::optional<MinisignPublicKey> key, TaskPoster& mainThread,
          PackageInstaller& installer);
  void enqueue(std::function<void()> job);
  void run();
  Outcome<std::string> fetchVerifyInstall(const UpdateOffer& offer, const Event& onEvent);

  UpdaterSettings settings_;
  std::optional<MinisignPublicKey> key_;
  SemanticVersion current_;
  TaskPoster& mainThread_;
  PackageInstaller& installer_;
  std::atomic<bool> stopping_{false};
  UpdateTransport transport_;

  // Main-thread state.
  std::map<std::uint64_t, UpdateOffer> offers_;
  std::uint64_t nextHandle_ = 1;
  bool installing_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::thread worker_;
};

nlohmann::json updateInfoJson(std::uint64_t handle, const std::string& currentVersion, const UpdateOffer& offer);

// The verified package must hold the version the manifest offered, and that must be newer than
// the running program: a manifest cannot pass off an older signed release as a new one.
Status checkPackageVersion(std::string_view packaged, const SemanticVersion& offered, const SemanticVersion& running);

// Removes downloads that no running program is writing any more (left by a crash or a power
// loss): files named "package-*" in `folder` whose advisory lock nobody holds.
void removeLeftoverDownloads(const std::string& folder);

}  // namespace zentavo
