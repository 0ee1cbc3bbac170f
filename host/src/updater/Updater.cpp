/*
 * Checks a manifest for a newer release, then downloads, verifies and installs the offered
 * package. Public calls arrive on the main thread. check and downloadAndInstall queue jobs that
 * run one at a time on the single worker thread in run, and every result comes back through
 * mainThread_.post. offers_, nextHandle_ and installing_ are touched only on the main thread,
 * while the worker only sees copies of an offer. The download file stays locked while it exists,
 * so removeLeftoverDownloads at creation removes only files that no running instance holds.
 */
#include "updater/Updater.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace zentavo {

namespace {

// When a 17th offer would be remembered, the one with the smallest handle is dropped, which is the
// oldest.
constexpr std::size_t kMaxRememberedOffers = 16;
constexpr std::string_view kDownloadPrefix = "package-";
// Progress events are batched: with 16 KiB chunks, one Progress message goes out per 64 chunks.
constexpr std::size_t kProgressStep = 1024 * 1024;

// The downloaded package; removed when the attempt ends, whatever the outcome.
struct DownloadFile {
  std::string path;
  int fd = -1;
  // This runs on every return path of fetchVerifyInstall, including after install, so the
  // installer has to be done with the file when install returns.
  ~DownloadFile() {
    if (fd >= 0) ::close(fd);
    if (!path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

nlohmann::json updateInfoJson(std::uint64_t handle, const std::string& currentVersion, const UpdateOffer& offer) {
  nlohmann::json info = {{"rid", handle}, {"currentVersion", currentVersion}, {"version", offer.versionText}};
  if (offer.date) info["date"] = *offer.date;
  if (offer.notes) info["body"] = *offer.notes;
  info["rawJson"] = offer.raw;
  return info;
}

Status checkPackageVersion(std::string_view packaged, const SemanticVersion& offered, const SemanticVersion& running) {
  auto version = SemanticVersion::parse(packaged);
  // The text is cut to 100 characters so a long version from the package cannot swell the error
  // message.
  const std::string shown(packaged.substr(0, 100));
  if (!version) return fail("the package's version " + shown + " is not a version");
  // Example: with an offered 1.4.0 and a running 1.3.2, a package of 1.4.0 passes. A package of
  // 1.3.0 fails here even when the manifest called it 1.4.0.
  if (compareVersions(version.value(), offered) != 0) return fail("the package is version " + shown + ", not the offered one");
  if (compareVersions(version.value(), running) <= 0) return fail("the package's version " + shown + " is not newer than this program");
  return success();
}

void removeLeftoverDownloads(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  int dirFd = ::dirfd(dir);
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.substr(0, kDownloadPrefix.size()) != kDownloadPrefix) continue;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW reports a link itself, so a link is removed rather than followed, and
    // entries of other kinds, such as folders, are kept.
    if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) {
      int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      // A download in progress (another window of the program) holds the lock.
      bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      // The non-blocking flock succeeds only when no other open file holds the lock that
      // fetchVerifyInstall takes.
      if (abandoned) ::unlinkat(dirFd, entry->d_name, 0);
      ::close(fd);
    } else if (S_ISLNK(info.st_mode)) {
      ::unlinkat(dirFd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

Outcome<std::unique_ptr<Updater>> Updater::create(UpdaterSettings settings, TaskPoster& mainThread,
                                                  PackageInstaller& installer) {
  std::optional<MinisignPublicKey> key;
  // A key is needed only when there is an endpoint. Without one, check always fails, so no offer
  // exists and no signature is ever checked.
  if (!settings.endpoint.empty()) {
    auto parsed = MinisignPublicKey::parseEncodedKeyFile(settings.publicKey);
    if (!parsed) return fail("the updater's public key cannot be used: " + parsed.error());
    key = parsed.value();
  }
  auto current = SemanticVersion::parse(settings.currentVersion);
  // Parsing the version here makes the constructor's value() call on the same text safe.
  if (!current) return fail("the program's version is " + current.error());
  if (!settings.downloadFolder.empty()) removeLeftoverDownloads(settings.downloadFolder);
  return std::unique_ptr<Updater>(new Updater(std::move(settings), key, mainThread, installer));
}

Updater::Updater(UpdaterSettings settings, std::optional<MinisignPublicKey> key, TaskPoster& mainThread,
                 PackageInstaller& installer)
    : settings_(std::move(settings)),
      key_(key),
      current_(SemanticVersion::parse(settings_.currentVersion).value()),
      mainThread_(mainThread),
      installer_(installer),
      transport_(settings_.caBundle, stopping_) {
  // The worker is started last, after every member it uses exists. transport_ already holds a
  // reference to stopping_, which is declared before it.
  worker_ = std::thread([this] { run(); });
}

Updater::~Updater() {
  {
    std::lock_guard lock(mutex_);
    // Setting stopping_ both ends run and makes the transport's transfer-info callback abort a
    // running transfer, so join does not wait for a download to finish.
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void Updater::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Updater::run() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Once stopping_ is set, jobs still queued are not run and their callbacks are never called.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The job runs outside the lock so enqueue on the main thread is not blocked during a
    // transfer.
    job();
  }
}

void Updater::check(CheckDone done) {
  if (settings_.endpoint.empty()) {
    // Answers at once on the calling thread, without queuing a job.
    done(fail("this build has no update endpoint"));
    return;
  }
  enqueue([this, done = std::move(done)] {
    auto text = transport_.fetchText(settings_.endpoint, kMaxManifestBytes);
    Outcome<UpdateOffer> offer = text ? parseUpdateManifest(text.value(), settings_.platform)
                                      : Outcome<UpdateOffer>(fail("cannot fetch the update manifest: " + text.error()));
    // The offer is judged on the main thread because offers_ and nextHandle_ belong to it.
    mainThread_.post([this, done, offer = std::move(offer)]() mutable {
      if (!offer) {
        done(fail(offer.error()));
        return;
      }
      if (compareVersions(offer.value().version, current_) <= 0) {
        // A null value means there is no newer release.
        done(nlohmann::json(nullptr));
        return;
      }
      std::uint64_t handle = nextHandle_++;
      if (offers_.size() >= kMaxRememberedOffers) offers_.erase(offers_.begin());
      auto info = updateInfoJson(handle, settings_.currentVersion, offer.value());
      offers_.emplace(handle, std::move(offer.value()));
      done(std::move(info));
    });
  });
}

void Updater::downloadAndInstall(std::uint64_t handle, Event onEvent, InstallDone done) {
  // Runs on the main thread, so offers_ and installing_ are read and set without a lock.
  auto found = offers_.find(handle);
  if (found == offers_.end()) {
    done(fail("unknown update id " + std::to_string(handle)));
    return;
  }
  if (installing_) {
    done(fail("an update is already being installed"));
    return;
  }
  installing_ = true;
  // Copied so the job keeps its offer even if offers_ drops this handle meanwhile.
  UpdateOffer offer = found->second;
  // Events are sent from the main thread, in order.
  Event post = [this, onEvent](nlohmann::json message) {
    if (!onEvent) return;
    mainThread_.post([onEvent, message = std::move(message)] { onEvent(message); });
  };
  enqueue([this, handle, offer = std::move(offer), post, done = std::move(done)] {
    Outcome<std::string> installed = fetchVerifyInstall(offer, post);
    mainThread_.post([this, handle, done, installed = std::move(installed)] {
      installing_ = false;
      // Only a successful install forgets the offer; after a failure the same handle can be tried
      // again.
      if (installed) offers_.erase(handle);
      done(installed);
    });
  });
}

Outcome<std::string> Updater::fetchVerifyInstall(const UpdateOffer& offer, const Event& onEvent) {
  auto signature = MinisignSignature::parse(offer.signature);
  if (!signature) return fail(signature.error());

  std::error_code error;
  std::filesystem::create_directories(settings_.downloadFolder, error);
  if (error) return fail("cannot create " + settings_.downloadFolder + ": " + error.message());
  DownloadFile file;
  file.path = settings_.downloadFolder + "/" + std::string(kDownloadPrefix) + "XXXXXX";
  file.fd = ::mkostemp(file.path.data(), O_CLOEXEC);
  if (file.fd < 0) {
    // Cleared so DownloadFile does not unlink the template name.
    file.path.clear();
    return fail(std::string("cannot create the download file: ") + std::strerror(errno));
  }
  // Held while the file exists: the next start removes only downloads nobody holds.
  ::flock(file.fd, LOCK_EX);

  bool started = false;
  std::size_t unreported = 0;
  auto progress = [&](std::size_t chunk, std::optional<std::uint64_t> total) {
    if (!started) {
      started = true;
      // Started goes out once, with the first chunk. contentLength is null when no length was
      // announced.
      onEvent({{"event", "Started"}, {"data", {{"contentLength", total ? nlohmann::json(*total) : nlohmann::json()}}}});
    }
    unreported += chunk;
    if (unreported >= kProgressStep) {
      onEvent({{"event", "Progress"}, {"data", {{"chunkLength", unreported}}}});
      unreported = 0;
    }
  };
  Status downloaded = transport_.download(offer.url, file.fd, kMaxPackageBytes, progress);
  if (!downloaded) return fail("cannot download the update: " + downloaded.error());
  // The remainder below one step is sent before Finished, so the chunkLength values add up to the
  // bytes downloaded.
  if (unreported > 0) onEvent({{"event", "Progress"}, {"data", {{"chunkLength", unreported}}}});
  onEvent({{"event", "Finished"}});
  if (::fsync(file.fd) != 0) return fail(std::string("cannot write the download: ") + std::strerror(errno));

  // key_ is set here because offers exist only after a successful check, which needs an endpoint,
  // and create parses the key whenever there is one.
  Status verified = verifyFileSignature(*key_, signature.value(), file.path);
  if (!verified) return fail("the update's signature is not valid: " + verified.error());
  // The package's own version field is covered by the signature; the manifest is not.
  auto packaged = installer_.packageVersion(file.path);
  if (!packaged) return fail(packaged.error());
  Status expected = checkPackageVersion(packaged.value(), offer.version, current_);
  if (!expected) return fail(expected.error());
  return installer_.install(file.path);
}

}  // namespace zentavo
