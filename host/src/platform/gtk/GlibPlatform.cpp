/*
 * Implements the platform services on GLib, GIO and libsecret. These are a poster that runs tasks
 * from any thread on the GLib main loop, the Downloads folder and path joining, opening URLs with
 * the default handler, and a credential store. Each asynchronous call allocates a holder for its
 * callback and passes it through the C callback's user data. The completion takes the holder back
 * into a unique_ptr, so it is freed once the answer is delivered. Credential calls also carry a
 * cancellable and a timeout.
 */
#include "platform/gtk/GlibPlatform.h"

#include <gio/gio.h>
#include <glib.h>
#include <libsecret/secret.h>

#include <iostream>
#include <memory>

#include "core/Guard.h"
#include "core/Scopes.h"
#include "platform/gtk/GObjectPtr.h"

namespace zentavo {

GlibTaskPoster::~GlibTaskPoster() {
  // Declared before the lock, so the dropped tasks are destroyed after the mutex is released.
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  // Removing the idle source keeps drain from running with a pointer to a destroyed poster.
  if (source_ != 0) g_source_remove(source_);
  source_ = 0;
  dropped.swap(tasks_);
}

void GlibTaskPoster::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  // Only one idle source is pending at a time: tasks posted before it runs join the same batch.
  if (source_ == 0) {
    source_ = g_idle_add_full(G_PRIORITY_DEFAULT, reinterpret_cast<GSourceFunc>(&GlibTaskPoster::drain), this, nullptr);
  }
}

int GlibTaskPoster::drain(void* self) {
  auto* poster = static_cast<GlibTaskPoster*>(self);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(poster->mutex_);
    // The queue is swapped out and source_ cleared under the lock. Tasks posted while this batch
    // runs then schedule a fresh source instead of joining this pass.
    tasks.swap(poster->tasks_);
    poster->source_ = 0;
  }
  for (auto& task : tasks) {
    // Each task runs guarded, so a failing one is logged and the rest of the batch still runs.
    runGuarded(task, [](const std::string& error) { std::cerr << "zentavo: a main-loop task failed: " << error << "\n"; });
  }
  return G_SOURCE_REMOVE;
}

Outcome<std::string> GlibSystemPaths::downloadsDir() const {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // g_get_user_special_dir may return null; the choice between that folder and the home folder is
  // left to chooseDownloadsFolder.
  return chooseDownloadsFolder(dir != nullptr ? dir : "", g_get_home_dir());
}

std::string GlibSystemPaths::joinPath(const std::vector<std::string>& pieces) const {
  std::vector<const gchar*> args;
  // g_build_filenamev needs a null-terminated array. The joined text is copied into the returned
  // string before GCharPtr frees it.
  for (const auto& piece : pieces) args.push_back(piece.c_str());
  args.push_back(nullptr);
  GCharPtr joined(g_build_filenamev(const_cast<gchar**>(args.data())));
  return joined.get();
}

namespace {

struct SecretFree {
  void operator()(gchar* text) const { secret_password_free(text); }
};
using SecretText = std::unique_ptr<gchar, SecretFree>;

template <class Callback>
struct Pending {
  Callback done;
};

std::string describe(GError* error) {
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown error";
  return text;
}

}  // namespace

void GioLauncher::openUri(const std::string& uri, std::function<void(Status)> done) {
  using Callback = std::function<void(Status)>;
  // Ownership of the callback passes through the user data pointer and is taken back by the
  // completion below.
  auto* pending = new Pending<Callback>{std::move(done)};
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<Callback>> pending(static_cast<Pending<Callback>*>(data));
        ErrorPtr error;
        bool launched = g_app_info_launch_default_for_uri_finish(result, error.out());
        runGuarded(
            [&] { pending->done(launched ? success() : Status(fail("cannot open the URL: " + describe(error.get())))); },
            [](const std::string& text) { std::cerr << "zentavo: opening a URL: " << text << "\n"; });
      },
      pending);
}

namespace {

const SecretSchema* credentialSchema(const std::string& name) {
  static std::string schemaName;
  static SecretSchema schema{};
  // The schema is built once per process from the first name given, and later names leave it
  // unchanged. schemaName is static, so schema.name keeps pointing at live text.
  if (schemaName.empty()) {
    schemaName = name;
    schema.name = schemaName.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
    // There is one string attribute, "name", which the lookups, stores and clears below match
    // against; the null entry ends the attribute list.
    schema.attributes[0] = {"name", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  }
  return &schema;
}

// A locked keyring without a way to show its unlock prompt would keep a call waiting forever.
constexpr guint kCredentialTimeoutSeconds = 120;

template <class Callback>
struct SecretCall {
  Callback done;
  GCancellable* cancellable = g_cancellable_new();
  guint timeout = 0;
  bool timedOut = false;

  explicit SecretCall(Callback callback) : done(std::move(callback)) {
    // If the timer fires first, it cancels the pending libsecret call, which then completes with
    // an error that errorText reports as a timeout. Clearing timeout there keeps the destructor
    // from removing a source that is already gone.
    timeout = g_timeout_add_seconds(
        kCredentialTimeoutSeconds,
        [](gpointer data) -> gboolean {
          auto* call = static_cast<SecretCall*>(data);
          call->timeout = 0;
          call->timedOut = true;
          g_cancellable_cancel(call->cancellable);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  ~SecretCall() {
    // A call that answered in time removes its still-pending timer, so the timer cannot fire on a
    // freed SecretCall.
    if (timeout != 0) g_source_remove(timeout);
    g_object_unref(cancellable);
  }
  std::string errorText(GError* error) const {
    if (timedOut) {
      return "credential store did not answer within " + std::to_string(kCredentialTimeoutSeconds) +
             " seconds (is the keyring locked?)";
    }
    return "credential store is not available: " + describe(error);
  }
};

}  // namespace

SecretServiceStore::SecretServiceStore(std::string schemaName) : schemaName_(std::move(schemaName)) {
  credentialSchema(schemaName_);
}

void SecretServiceStore::read(const std::string& name, std::function<void(Outcome<std::optional<std::string>>)> done) {
  using Callback = std::function<void(Outcome<std::optional<std::string>>)>;
  auto* pending = new SecretCall<Callback>(std::move(done));
  secret_password_lookup(
      credentialSchema(schemaName_), pending->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<SecretCall<Callback>> pending(static_cast<SecretCall<Callback>*>(data));
        ErrorPtr error;
        SecretText secret(secret_password_lookup_finish(result, error.out()));
        runGuarded(
            [&] {
              if (error) {
                pending->done(fail(pending->errorText(error.get())));
              } else if (!secret) {
                pending->done(std::optional<std::string>());
              } else {
                pending->done(std::optional<std::string>(std::string(secret.get())));
              }
            },
            [&](const std::string& text) { pending->done(fail("the credential could not be read: " + text)); });
      },
      pending, "name", name.c_str(), nullptr);
}

void SecretServiceStore::write(const std::string& name, const std::string& text, std::function<void(Status)> done) {
  using Callback = std::function<void(Status)>;
  auto* pending = new SecretCall<Callback>(std::move(done));
  std::string label = "Zentavo credential " + name;
  secret_password_store(
      credentialSchema(schemaName_), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), pending->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<SecretCall<Callback>> pending(static_cast<SecretCall<Callback>*>(data));
        ErrorPtr error;
        bool stored = secret_password_store_finish(result, error.out());
        runGuarded([&] { pending->done(stored ? success() : Status(fail(pending->errorText(error.get())))); },
                   [](const std::string& text) { std::cerr << "zentavo: storing a credential: " << text << "\n"; });
      },
      pending, "name", name.c_str(), nullptr);
}

void SecretServiceStore::remove(const std::string& name, std::function<void(Status)> done) {
  using Callback = std::function<void(Status)>;
  auto* pending = new SecretCall<Callback>(std::move(done));
  secret_password_clear(
      credentialSchema(schemaName_), pending->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<SecretCall<Callback>> pending(static_cast<SecretCall<Callback>*>(data));
        ErrorPtr error;
        // Its return value is not used: only a set error counts as a failure.
        secret_password_clear_finish(result, error.out());
        // A missing record is no error.
        runGuarded([&] { pending->done(error ? Status(fail(pending->errorText(error.get()))) : success()); },
                   [](const std::string& text) { std::cerr << "zentavo: removing a credential: " << text << "\n"; });
      },
      pending, "name", name.c_str(), nullptr);
}

}  // namespace zentavo
