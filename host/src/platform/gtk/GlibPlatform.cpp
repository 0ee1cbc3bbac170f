#include "platform/gtk/GlibPlatform.h"

#include <gio/gio.h>
#include <glib.h>
#include <libsecret/secret.h>

#include <memory>

namespace zentavo {

void GlibTaskPoster::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  if (!scheduled_) {
    scheduled_ = true;
    g_idle_add_full(G_PRIORITY_DEFAULT, reinterpret_cast<GSourceFunc>(&GlibTaskPoster::drain), this, nullptr);
  }
}

int GlibTaskPoster::drain(void* self) {
  auto* poster = static_cast<GlibTaskPoster*>(self);
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(poster->mutex_);
    tasks.swap(poster->tasks_);
    poster->scheduled_ = false;
  }
  for (auto& task : tasks) task();
  return G_SOURCE_REMOVE;
}

std::string GlibSystemPaths::downloadsDir() const {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir != nullptr && dir[0] != '\0') return dir;
  gchar* fallback = g_build_filename(g_get_home_dir(), "Downloads", nullptr);
  std::string out = fallback;
  g_free(fallback);
  return out;
}

std::string GlibSystemPaths::joinPath(const std::vector<std::string>& pieces) const {
  std::vector<const gchar*> args;
  for (const auto& piece : pieces) args.push_back(piece.c_str());
  args.push_back(nullptr);
  gchar* joined = g_build_filenamev(const_cast<gchar**>(args.data()));
  std::string out = joined;
  g_free(joined);
  return out;
}

namespace {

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
  auto* pending = new Pending<Callback>{std::move(done)};
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<Callback>> pending(static_cast<Pending<Callback>*>(data));
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri_finish(result, &error)) {
          pending->done(success());
        } else {
          pending->done(fail("cannot open the URL: " + describe(error)));
          g_clear_error(&error);
        }
      },
      pending);
}

namespace {

const SecretSchema* credentialSchema(const std::string& name) {
  static std::string schemaName;
  static SecretSchema schema{};
  if (schemaName.empty()) {
    schemaName = name;
    schema.name = schemaName.c_str();
    schema.flags = SECRET_SCHEMA_NONE;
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
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_finish(result, &error);
        if (error != nullptr) {
          pending->done(fail(pending->errorText(error)));
          g_clear_error(&error);
          return;
        }
        if (secret == nullptr) {
          pending->done(std::optional<std::string>());
          return;
        }
        std::string text = secret;
        secret_password_free(secret);
        pending->done(std::optional<std::string>(std::move(text)));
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
        GError* error = nullptr;
        if (secret_password_store_finish(result, &error)) {
          pending->done(success());
        } else {
          pending->done(fail(pending->errorText(error)));
          g_clear_error(&error);
        }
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
        GError* error = nullptr;
        secret_password_clear_finish(result, &error);
        if (error != nullptr) {
          pending->done(fail(pending->errorText(error)));
          g_clear_error(&error);
        } else {
          pending->done(success());  // a missing record is no error
        }
      },
      pending, "name", name.c_str(), nullptr);
}

}  // namespace zentavo
