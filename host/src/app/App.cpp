/*
 * Starts the application. runApplication builds an AppContext on a separate thread with an 8 MiB
 * stack while the main thread opens the display through GTK, then joins that thread and exits with
 * status 101 if either step failed. buildContext checks that the embedded interface has
 * /index.html, then runs each extension in order; each one registers its operation family on the
 * bridge, except the updater, which is queued in setupSteps and runs on the main thread before the
 * window opens. After the window exists, the context's sendToChannel and requestRestart are
 * pointed at it. When the loop ends, pending exchanges and file streams are closed, the window and
 * then the context are destroyed, and a requested restart spawns the program again.
 */
#include "app/App.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppConfig.h"
#include "core/Bridge.h"
#include "core/EmbeddedAssets.h"
#include "core/Guard.h"
#include "core/SerialWorker.h"
#ifdef ZENTAVO_WEBDRIVER_ENABLED
#include "http/ExtraTrust.h"
#endif
#include "http/HttpService.h"
#include "ops/Operations.h"
#include "platform/gtk/GlibPlatform.h"
#include "platform/WebViewWindow.h"
#include "updater/PackageInstaller.h"
#include "updater/Updater.h"
#include "updater/UpdaterOperations.h"

// Handed to posix_spawn so that the restarted program inherits this process's environment.
extern char** environ;

namespace zentavo::generated {
std::span<const zentavo::EmbeddedFile> interfaceFiles();
}

namespace zentavo {

namespace {

// Returned when building the context, opening the display or a setup step fails; also the
// std::exit status when the build thread cannot be created.
constexpr int kFailureExitStatus = 101;
// Stack size of the thread that builds the context; the error message in runApplication names
// 8MiB, so the two must change together.
constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

// Files written at once, at most, besides the one being written.
constexpr std::size_t kMaxWaitingFileWrites = 4;

// Everything the running application owns. Built off the main thread, used on it. Members are
// destroyed in reverse order: the bridge and its handlers first, then the file writer and the
// HTTP client (their threads are joined there), and last the main-thread poster they post to.
struct AppContext {
  GlibTaskPoster mainThread;
  GlibSystemPaths paths;
  GioLauncher launcher;
  // Stored under the identifier plus ".Credential", so an identifier "a.b" gives "a.b.Credential".
  SecretServiceStore credentials{std::string(AppConfig::kIdentifier) + ".Credential"};
  EmbeddedAssets assets{generated::interfaceFiles()};
  std::unique_ptr<HttpService> http;
  FileStreams fileStreams;  // outlives the file writer, whose waiting jobs may still use it
  SerialWorker fileWriter{kMaxWaitingFileWrites};
  // The lambda captures this and looks up the Downloads folder on every call, so a folder removed
  // while the app runs is created again on the next call.
  Bridge bridge{ScopeContext{[this]() -> Outcome<std::string> {
    auto dir = paths.downloadsDir();
    // A fresh account may not have its Downloads folder yet.
    if (dir) g_mkdir_with_parents(dir.value().c_str(), 0755);
    return dir;
  }}};
  std::string trustedCertificates;
  std::unique_ptr<PackageInstaller> installer;
  std::unique_ptr<Updater> updater;
  // Empty until runApplication points it at the window, and cleared again before the window is
  // destroyed; the updater's sender checks it, so messages sent while it is empty are dropped.
  std::function<void(std::uint64_t, const Json&)> sendToChannel;
  // Filled by the callback given to registerUpdaterOperations; startAgain falls back to this
  // executable while it is empty.
  std::string restartProgram;  // set once an update is installed
  std::vector<std::function<Status()>> setupSteps;
  // Makes requestRestart act once: a second request does not close the window again.
  bool restartRequested = false;
  std::function<void()> requestRestart;
};

// The certificates HTTPS connections trust beyond the system store: none in a release build. A
// test build also trusts the PEM file named by ZENTAVO_TEST_EXTRA_CA_FILE (a test cluster's CA).
Outcome<std::string> caBundle() {
#ifdef ZENTAVO_WEBDRIVER_ENABLED
  // Read only in builds with ZENTAVO_WEBDRIVER_ENABLED; an empty value counts as unset.
  const char* extra = g_getenv("ZENTAVO_TEST_EXTRA_CA_FILE");
  if (extra != nullptr && extra[0] != '\0') {
    auto bundle = bundleWithExtraCa(extra, defaultCaBundlePath());
    if (!bundle) return fail("ZENTAVO_TEST_EXTRA_CA_FILE: " + bundle.error());
    return bundle;
  }
#endif
  // An empty bundle means no extra certificates; it goes to both HttpService and the updater
  // settings.
  return std::string();
}

std::string realExecutablePath() {
  // Resolves the /proc/self/exe link to the running binary; an empty result makes startAgain give
  // up with a message.
  char* path = realpath("/proc/self/exe", nullptr);
  if (path == nullptr) return {};
  std::string out = path;
  std::free(path);
  return out;
}

Status installUpdater(AppContext& c) {
  UpdaterSettings settings;
  // With no base URL the endpoint keeps its UpdaterSettings default; otherwise it is the base
  // followed by kUpdatePath.
  if (!AppConfig::kWebsiteBaseUrl.empty()) {
    settings.endpoint = std::string(AppConfig::kWebsiteBaseUrl) + std::string(AppConfig::kUpdatePath);
  }
  settings.publicKey = AppConfig::kUpdaterPublicKey;
  settings.currentVersion = AppConfig::kVersion;
  settings.platform = kLinuxPlatform;
  std::string identifier(AppConfig::kIdentifier);
  // Packages are downloaded to <user cache dir>/<identifier>/updates.
  gchar* folder = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), "updates", nullptr);
  settings.downloadFolder = folder;
  g_free(folder);
  // Set by the "http client" extension; setup steps run only after every extension, so the value
  // is already there.
  settings.caBundle = c.trustedCertificates;
  // Owned by the context and declared before updater, so it is destroyed after the updater that
  // holds a reference to it.
  c.installer = std::make_unique<DebPackageInstaller>(
      InstallLocation{realExecutablePath(), g_get_home_dir(), g_get_user_data_dir(), identifier});
  auto updater = Updater::create(std::move(settings), c.mainThread, *c.installer);
  if (!updater) return fail(updater.error());
  c.updater = std::move(updater.value());
  return registerUpdaterOperations(
      c.bridge, *c.updater,
      [&c](std::uint64_t channel, const Json& message) {
        if (c.sendToChannel) c.sendToChannel(channel, message);
      },
      [&c](const std::string& program) { c.restartProgram = program; });
}

// The host's operation families, registered in this order.
struct Extension {
  // Used only as a prefix on error messages, e.g. "credentials: <error>".
  const char* name;
  std::function<Status(AppContext&)> install;
};

// Order matters: "http client" fills trustedCertificates and c.http, which the deferred updater
// step and runApplication use. "process control" calls c.requestRestart, which is set only once
// the window exists.
std::vector<Extension> extensions() {
  return {
      {"file writing",
       [](AppContext& c) {
         Status files = registerFileOperations(c.bridge, c.paths, c.fileWriter, c.mainThread);
         if (!files) return files;
         return registerFileStreamOperations(c.bridge, c.paths, c.fileStreams, c.fileWriter, c.mainThread);
       }},
      {"http client",
       [](AppContext& c) {
         auto trusted = caBundle();
         if (!trusted) return Status(fail(trusted.error()));
         c.trustedCertificates = trusted.value();
         c.http = std::make_unique<HttpService>(c.mainThread, std::move(trusted.value()));
         // runApplication dereferences context->http without a check; that relies on buildContext
         // failing whenever this step fails.
         return registerHttpOperations(c.bridge, c.http->exchanges());
       }},
      {"process control",
       [](AppContext& c) { return registerProcessOperations(c.bridge, [&c] { c.requestRestart(); }); }},
      {"external opening", [](AppContext& c) { return registerExternalOperations(c.bridge, c.launcher); }},
      {"credentials", [](AppContext& c) { return registerCredentialOperations(c.bridge, c.credentials); }},
      {"setup",
       [](AppContext& c) {
         // Runs when the event loop starts.
         c.setupSteps.push_back([&c] { return installUpdater(c); });
         return success();
       }},
  };
}

// Stops at the first failing extension, so later families stay unregistered; the context is
// discarded together with the error.
Outcome<std::unique_ptr<AppContext>> buildContext() {
  auto context = std::make_unique<AppContext>();
  if (!context->assets.contains("/index.html")) return fail("the embedded interface has no /index.html");
  for (const auto& extension : extensions()) {
    Status installed = extension.install(*context);
    if (!installed) return fail(std::string(extension.name) + ": " + installed.error());
  }
  return context;
}

struct ContextJob {
  // Keeps this failure if the thread never assigns a result.
  Outcome<std::unique_ptr<AppContext>> result = fail("the context was not built");
};

void* buildContextOnThread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  // The error callback turns a reported error into the job's failure, so the join always finds a
  // result.
  runGuarded([&] { job->result = buildContext(); }, [&](const std::string& error) { job->result = fail(error); });
  return nullptr;
}

std::string dataDirectory() {
  gchar* dir = g_build_filename(g_get_user_data_dir(), std::string(AppConfig::kIdentifier).c_str(), nullptr);
  std::string out = dir;
  g_free(dir);
  return out;
}

// Builds without kAutomation never enable automation; otherwise WEBKIT_INSPECTOR_SERVER or an
// --automation argument turns it on.
bool automationRequested(int argc, char** argv) {
  if (!AppConfig::kAutomation) return false;
  if (g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) return true;
  }
  return false;
}

// `program`: the installed update, or empty for this executable.
void startAgain(const std::vector<std::string>& arguments, std::string program) {
  // The pointers point into the strings of arguments, which must outlive the posix_spawn call.
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (program.empty()) program = realExecutablePath();
  if (program.empty()) {
    std::cerr << "zentavo: cannot restart: the executable path is unknown\n";
    return;
  }
  pid_t child = 0;
  // The child is spawned without file actions or attributes and is not waited for; this process
  // goes on to return.
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::cerr << "zentavo: cannot restart: " << std::strerror(errno) << "\n";
  }
}

}  // namespace

int runApplication(int argc, char** argv) {
  // Copied before gtk_init_check, which can remove GTK's own options from argv; the restart reuses
  // this full list.
  std::vector<std::string> arguments(argv, argv + argc);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_t thread;
  ContextJob job;
  if (pthread_attr_setstacksize(&attributes, kContextStackSize) != 0 ||
      pthread_create(&thread, &attributes, &buildContextOnThread, &job) != 0) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    std::exit(kFailureExitStatus);
  }
  pthread_attr_destroy(&attributes);
  // The display connection and GTK start while the context is being built.
  bool displayOpen = gtk_init_check(&argc, &argv);
  // Joined before the display check so the build thread always ends before either early return.
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::cerr << "error while building the application context: " << job.result.error() << "\n";
    return kFailureExitStatus;
  }
  std::unique_ptr<AppContext> context = std::move(job.result.value());

  if (!displayOpen) {
    std::cerr << "error while running the application: cannot open the display\n";
    return kFailureExitStatus;
  }
  g_set_prgname(std::string(AppConfig::kIdentifier).c_str());
  g_set_application_name(std::string(AppConfig::kProductName).c_str());
  // The icon the package installs into the hicolor theme (named after the identifier).
  gtk_window_set_default_icon_name(std::string(AppConfig::kIdentifier).c_str());

  // Run on the main thread after the display is open; the first failure ends the program before
  // any window is shown.
  for (const auto& step : context->setupSteps) {
    Status done = step();
    if (!done) {
      std::cerr << "error while running the application: " << done.error() << "\n";
      return kFailureExitStatus;
    }
  }

  // The lambdas capture context by reference; they stay valid because the window is destroyed
  // before the context.
  auto window = std::make_unique<WebViewWindow>(
      WebViewWindow::Services{context->assets, context->bridge, context->http->exchanges(), context->launcher,
                              [&context] { context->fileStreams.closeAll(); },
                              [&context](std::uint64_t handle, std::string bytes, std::function<void(Status)> done) {
                                appendToDownloadsFile(context->fileStreams, context->fileWriter, context->mainThread,
                                                      handle, std::move(bytes), std::move(done));
                              }},
      automationRequested(argc, argv), dataDirectory());
  // Closing the window, whether by the user or by requestRestart, ends gtk_main.
  window->onClosed([] { gtk_main_quit(); });
  // Captures the window pointer by reference, so a reset window is seen as null here.
  context->sendToChannel = [&window](std::uint64_t channel, const Json& message) {
    if (window) window->sendToChannel(channel, message.dump(-1, ' ', true));
  };
  context->requestRestart = [&context, &window] {
    if (context->restartRequested) return;
    context->restartRequested = true;
    window->close();
  };
  window->show();
  gtk_main();

  // Copied out because the context is destroyed before startAgain runs.
  bool restart = context->restartRequested;
  std::string restartProgram = context->restartProgram;
  context->sendToChannel = nullptr;
  // The page's waiting calls are answered while the view still exists.
  context->http->exchanges().releaseAll();
  context->fileStreams.closeAll();
  // The window goes first because it holds references to the context's assets, bridge and
  // services.
  window.reset();
  context.reset();
  if (restart) startAgain(arguments, restartProgram);
  return 0;
}

}  // namespace zentavo
