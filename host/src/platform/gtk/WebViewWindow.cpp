/*
 * Builds the application's one GTK window around a WebKit web view and carries everything the page
 * asks of the host. Calls the page posts arrive through a script message handler that exists only
 * in an isolated world; onMessage parses them and hands them, with the caller's origin and gesture
 * flag, to the bridge, which answers through a WebKitReply. Requests to the custom scheme go
 * through onSchemeRequest: body-chunk reads and file appends are checked and passed to
 * asynchronous services, and any other path is served from the embedded assets. Policy, load,
 * process-end and destroy signals keep navigation on the embedded origin, release the page's HTTP
 * handles when its document changes, reload after a crash within a budget, and report the window
 * closing; each handler gets the Impl as its user data.
 */
#include "platform/WebViewWindow.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/AppConfig.h"
#include "core/Guard.h"
#include "core/ExternalUrl.h"
#include "core/ReloadBudget.h"
#include "core/Scopes.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/PageScripts.h"
#include "core/ResponseHeaders.h"

namespace zentavo {

namespace {

// Answers one page call through WebKit's script message reply.
class WebKitReply final : public Reply {
 public:
  // Takes its own reference on the reply and the context, so both stay valid when the bridge
  // answers after the signal handler has returned.
  WebKitReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  // A reply dropped without resolve or reject still sends an error, so the page's promise never
  // stays pending.
  ~WebKitReply() override {
    if (!answered_) webkit_script_message_reply_return_error_message(reply_, "the operation ended without an answer");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  // Only the first answer counts; any later resolve or reject is ignored. Null becomes a script
  // null, a string goes over as its bytes without JSON parsing, and any other value is dumped to
  // JSON text and rebuilt in the page's context, e.g. 42 becomes the text "42" and arrives as a
  // number.
  void resolve(Json value) override {
    if (answered_) return;
    answered_ = true;
    GObjectPtr<JSCValue> result;
    if (value.is_null()) {
      result.reset(jsc_value_new_null(context_));
    } else if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      BytesPtr bytes(g_bytes_new(text.data(), text.size()));
      result.reset(jsc_value_new_string_from_bytes(context_, bytes.get()));
    } else {
      // Compact output; invalid UTF-8 inside strings is replaced instead of throwing, so dumping
      // does not fail on bad bytes.
      std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
      result.reset(jsc_value_new_from_json(context_, text.c_str()));
    }
    webkit_script_message_reply_return_value(reply_, result.get());
  }

  // The text becomes the error message that the isolated world's script turns into an { ok: false
  // } reply.
  void reject(std::string text) override {
    if (answered_) return;
    answered_ = true;
    webkit_script_message_reply_return_error_message(reply_, text.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  // Set by the first resolve or reject and read by the destructor.
  bool answered_ = false;
};

// Moves the bytes into a heap string that GBytes deletes when its last reference goes, so the
// memory stream can keep reading after this returns without copying the body.
void finishWithBytes(WebKitURISchemeRequest* request, int status, const char* reason, std::string bytes,
                     const std::string& contentType, const HeaderList& extraHeaders) {
  auto* holder = new std::string(std::move(bytes));
  BytesPtr data(g_bytes_new_with_free_func(
      holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, holder));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data.get()));
  // The length is given up front from the bytes' size, e.g. 5 for "hello".
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(data.get()))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response.get(), contentType.c_str());
  // The response takes this reference.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // With nosniff the engine goes by this header alone.
  soup_message_headers_replace(headers, "Content-Type", contentType.c_str());
  // Appended, not replaced, so a name listed twice is sent twice.
  for (const auto& [name, value] : extraHeaders) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  // After this the request is finished and must not be finished again.
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finishWithText(WebKitURISchemeRequest* request, int status, const char* reason, std::string text) {
  // Text answers carry the same extra headers as body chunks.
  finishWithBytes(request, status, reason, std::move(text), "text/plain", bodyChunkHeaders());
}

// Fails the request itself instead of answering with an HTTP status; the code is always not-found
// and the text is the message.
void finishWithError(WebKitURISchemeRequest* request, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// The value must match exactly and case-sensitively: "1" matches, " 1" or "true" does not; no
// header block or no such header answers false.
bool hasHeader(WebKitURISchemeRequest* request, const char* name, const char* value) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (headers == nullptr) return false;
  const char* found = soup_message_headers_get_one(headers, name);
  return found != nullptr && std::strcmp(found, value) == 0;
}

// The call as the isolated world's script sends it: { call: "<JSON text>", userGesture }.
struct WireCall {
  // Stays null when the value is not an object or its call is not a string; discarded when the
  // text is not valid JSON.
  Json message;
  bool userGesture = false;
  // Set when the text passes kMaxCallText; the message is then left null and unparsed.
  bool tooLarge = false;
};

// The longest call text parsed: a 256 MiB binary argument as base64 with room for the rest.
constexpr std::size_t kMaxCallText = std::size_t{384} * 1024 * 1024;

// The length is checked before parsing, so an oversized text is never parsed. Parsing with
// exceptions off turns bad JSON into a discarded value instead of a throw.
WireCall readWireCall(JSCValue* value) {
  WireCall out;
  if (!jsc_value_is_object(value)) return out;
  GObjectPtr<JSCValue> call(jsc_value_object_get_property(value, "call"));
  GObjectPtr<JSCValue> gesture(jsc_value_object_get_property(value, "userGesture"));
  if (!call || !jsc_value_is_string(call.get())) return out;
  GCharPtr text(jsc_value_to_string(call.get()));
  // strlen counts the UTF-8 bytes up to the first NUL.
  if (text && std::strlen(text.get()) > kMaxCallText) {
    out.tooLarge = true;
    return out;
  }
  if (text) out.message = Json::parse(text.get(), nullptr, false);
  // Only a real boolean true counts; "true" or 1 gives false.
  out.userGesture = gesture && jsc_value_is_boolean(gesture.get()) && jsc_value_to_boolean(gesture.get());
  return out;
}

// The most a posted file append may carry, as for a binary value of a call.
constexpr std::size_t kMaxAppendBytes = std::size_t{256} * 1024 * 1024;

// The body a page posted, read whole (the engine hands it over from memory), within the cap.
Outcome<std::string> readRequestBody(WebKitURISchemeRequest* request) {
  // No body at all answers an empty string, not a failure, so such a post goes on with zero bytes.
  GObjectPtr<GInputStream> body(webkit_uri_scheme_request_get_http_body(request));
  std::string bytes;
  if (!body) return bytes;
  // Reads at most 64 KiB per pass until the stream reports its end.
  char buffer[64 * 1024];
  for (;;) {
    GError* error = nullptr;
    gssize read = g_input_stream_read(body.get(), buffer, sizeof buffer, nullptr, &error);
    if (read < 0) {
      // The message is copied before the error is freed.
      std::string text = error != nullptr ? error->message : "the body could not be read";
      if (error != nullptr) g_error_free(error);
      return fail("cannot read the posted bytes: " + text);
    }
    if (read == 0) return bytes;
    // Checked before appending, so at most the cap is held: exactly 256 MiB is accepted, one byte
    // more fails.
    if (bytes.size() + static_cast<std::size_t>(read) > kMaxAppendBytes) return fail("the posted bytes are too large");
    bytes.append(buffer, static_cast<std::size_t>(read));
  }
}

}  // namespace

// All the window's state; every signal and scheme handler receives a pointer to it.
struct WebViewWindow::Impl {
  Services services;
  bool automation;
  // The data manager, context and content manager are owned references released by the window's
  // destructor.
  WebKitWebsiteDataManager* dataManager = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* contentManager = nullptr;
  // Set to null by onDestroy once GTK has destroyed the widgets.
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  // Run once from onDestroy.
  std::function<void()> closed;
  // After the page's process ends (it crashed, or ran out of memory on a huge document), the
  // interface is loaded again rather than leaving an empty window; a page that keeps ending its
  // process is not reloaded more than three times a minute.
  ReloadBudget reloads{3, std::chrono::minutes(1)};
  // Set just before a crash reload; the next finished load clears it and logs the recovery.
  bool reloadingAfterCrash = false;

  explicit Impl(Services s, bool controlled) : services(s), automation(controlled) {}

  // The HTTP handles are always released; the extra hook runs only when one was given.
  void releasePageHandles() {
    services.http.releaseAll();
    if (services.releasePageHandles) services.releasePageHandles();
  }

  // Judged from the view's current URI; a view that has loaded nothing yet counts as off the
  // origin. The view must not be null.
  bool pageIsOnOrigin() const {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && isOnEmbeddedOrigin(uri);
  }

  // Every message is answered through the reply, here or later by the bridge.
  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::shared_ptr<WebKitReply> answer;
    runGuarded(
        [&] {
          // The answer is made first so a throw further on still rejects through it; if making it
          // throws, the error branch answers the raw reply.
          answer = std::make_shared<WebKitReply>(reply, jsc_value_get_context(value));
          WireCall call = readWireCall(value);
          if (call.tooLarge) {
            answer->reject("malformed call: the message is too large");
            return;
          }
          // Null covers a value that is not an object, a call that is not a string, and the JSON
          // text null itself.
          if (call.message.is_discarded() || call.message.is_null()) {
            answer->reject("malformed call: the message is not a JSON value");
            return;
          }
          // Origin comes from the view's URI when the message arrives, not from anything the page
          // sends.
          Caller caller{self->pageIsOnOrigin(), call.userGesture};
          // The answer is shared so the bridge may keep it and answer after this returns.
          self->services.bridge.dispatch(call.message, caller, answer);
        },
        [&](const std::string& error) {
          // When the bridge already answered before throwing, this reject is ignored.
          if (answer) answer->reject("the call failed: " + error);
          else webkit_script_message_reply_return_error_message(reply, "the call failed");
        });
    return TRUE;
  }

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Every request is finished exactly once: by the code below, or here when it throws.
    bool handedOn = false;
    // handedOn is set only when serveSchemeRequest returns normally.
    runGuarded([&] { handedOn = self->serveSchemeRequest(request); },
               [&](const std::string& error) {
                 if (!handedOn) finishWithError(request, "the request failed: " + error);
               });
  }

  // Answers true when the request was handed to an asynchronous reader that finishes it.
  bool serveSchemeRequest(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // The full URI must be on the embedded origin before any path is looked at.
    if (uri == nullptr || !isOnEmbeddedOrigin(uri)) {
      finishWithError(request, "unknown origin");
      return false;
    }
    const char* rawPath = webkit_uri_scheme_request_get_path(request);
    // A missing path is served as the empty asset path.
    std::string path = rawPath != nullptr ? rawPath : "";
    std::string_view bodyPath = AppConfig::kBodyPath;
    // A prefix match; the rest of the path is the id text, e.g. the body prefix followed by "17"
    // gives "17".
    if (path.rfind(bodyPath, 0) == 0) return serveBodyChunk(request, path.substr(bodyPath.size()));
    std::string_view filePath = AppConfig::kFileAppendPath;
    if (path.rfind(filePath, 0) == 0) return serveFileAppend(request, path.substr(filePath.size()));
    auto asset = services.assets.serve(path);
    if (!asset) {
      // The request fails with the asset service's own error text.
      finishWithError(request, asset.error());
      return false;
    }
    // Copied before the asset's bytes are moved out.
    std::string contentType = asset.value().contentType;
    finishWithBytes(request, 200, "OK", std::move(asset.value().bytes), contentType,
                    assetHeaders(contentType, AppConfig::kTestConnectSources));
    return false;
  }

  // Checks run in order: the requesting view must be this one with the page on the origin (403),
  // the request a GET with the read header (403), and the id a whole number (400); only then is it
  // handed on.
  bool serveBodyChunk(WebKitURISchemeRequest* request, const std::string& idText) {
    WebKitWebView* requester = webkit_uri_scheme_request_get_web_view(request);
    if (requester != view || !pageIsOnOrigin()) {
      finishWithText(request, 403, "Forbidden", "call refused: only the application page may read bodies");
      return false;
    }
    // Only a script's fetch sets this header: an image, a style sheet, a link or a navigation to
    // the address cannot take a chunk of a body.
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method == nullptr || std::strcmp(method, "GET") != 0 ||
        !hasHeader(request, std::string(kBodyReadHeader).c_str(), "1")) {
      finishWithText(request, 403, "Forbidden", "httpReadBody: body chunks are read with fetch only");
      return false;
    }
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    // The whole text must be decimal digits and nonzero: "12" gives 12; "", "0", "-1", "12a" and a
    // value past 64 bits are refused.
    if (error != std::errc() || end != idText.data() + idText.size() || id == 0) {
      finishWithText(request, 400, "Bad Request", "httpReadBody: malformed body id");
      return false;
    }
    // The request is kept alive by a shared pointer whose deleter unrefs it, so copies of the
    // callback share one reference, released when the last copy goes.
    GObjectPtr<WebKitURISchemeRequest> held(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    services.http.readBody(id, [held = std::shared_ptr<WebKitURISchemeRequest>(held.release(), GObjectUnref())](
                                   Outcome<std::string> chunk) {
      if (chunk) {
        // A chunk goes as octet-stream with 200; a failure as text with 500.
        finishWithBytes(held.get(), 200, "OK", std::move(chunk.value()), "application/octet-stream",
                        bodyChunkHeaders());
      } else {
        finishWithText(held.get(), 500, "Body Read Failed", "httpReadBody: " + chunk.error());
      }
    });
    // From here finishing the request is the reader's job.
    return true;
  }

  // Bytes posted for an open Downloads file: appended after the pieces before them, answered once
  // written (200, no body) or with the failure's text.
  bool serveFileAppend(WebKitURISchemeRequest* request, const std::string& handleText) {
    // Same order of checks as body reads, with POST and the append header; the body is then read
    // whole before the service is asked.
    WebKitWebView* requester = webkit_uri_scheme_request_get_web_view(request);
    if (requester != view || !pageIsOnOrigin()) {
      finishWithText(request, 403, "Forbidden", "call refused: only the application page may write files");
      return false;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (method == nullptr || std::strcmp(method, "POST") != 0 ||
        !hasHeader(request, std::string(kFileAppendHeader).c_str(), "1")) {
      finishWithText(request, 403, "Forbidden", "appendDownloadsFile: appends are posted with fetch only");
      return false;
    }
    std::uint64_t handle = 0;
    auto [end, error] = std::from_chars(handleText.data(), handleText.data() + handleText.size(), handle);
    // The handle follows the same rule as a body id: digits only, whole text, nonzero.
    if (error != std::errc() || end != handleText.data() + handleText.size() || handle == 0) {
      finishWithText(request, 400, "Bad Request", "appendDownloadsFile: malformed file handle");
      return false;
    }
    // Read synchronously, whole, into memory, within kMaxAppendBytes.
    auto bytes = readRequestBody(request);
    if (!bytes) {
      finishWithText(request, 400, "Bad Request", "appendDownloadsFile: " + bytes.error());
      return false;
    }
    // appendFile is optional; without it every valid append answers 500.
    if (!services.appendFile) {
      finishWithText(request, 500, "Append Failed", "appendDownloadsFile: files cannot be written here");
      return false;
    }
    GObjectPtr<WebKitURISchemeRequest> held(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    services.appendFile(
        handle, std::move(bytes.value()),
        [held = std::shared_ptr<WebKitURISchemeRequest>(held.release(), GObjectUnref())](Status written) {
          if (written) {
            // Success is 200 with an empty body.
            finishWithBytes(held.get(), 200, "OK", std::string(), "application/octet-stream", bodyChunkHeaders());
          } else {
            finishWithText(held.get(), 500, "Append Failed", "appendDownloadsFile: " + written.error());
          }
        });
    return true;
  }

  // If decide throws, the decision is ignored.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<Impl*>(data);
    runGuarded([&] { self->decide(decision, type); }, [&](const std::string&) { webkit_policy_decision_ignore(decision); });
    return TRUE;
  }

  // Three kinds arrive: a response, a navigation action, and a new-window action, which is the
  // last branch.
  void decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // What the web view cannot show is never saved as a download.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // A supported type is shown in place; anything else is dropped, so no download starts.
      if (webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A missing URI becomes empty, which fails the origin check.
    std::string target = uri != nullptr ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      if (isAllowedNavigation(target)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return;
    }
    // A new window was asked for (e.g. a link with target _blank): nothing opens inside the
    // application; an external URL goes to the desktop's handler when the user just clicked.
    webkit_policy_decision_ignore(decision);
    // The gesture flag is WebKit's own for this action, not one the page supplies.
    if (!webkit_navigation_action_is_user_gesture(action)) return;
    // A URL that externalUrlToOpen does not accept opens nothing.
    auto external = externalUrlToOpen(target);
    if (!external) return;
    // A failure to open is only logged.
    services.launcher.openUri(external.value(), [](Status opened) {
      if (!opened) std::cerr << "zentavo: " << opened.error() << "\n";
    });
  }

  // The page navigates only within the embedded origin, never to a body chunk, and no frame
  // loads about:blank or about:srcdoc documents (the interface has no frames).
  static bool isAllowedNavigation(std::string_view target) {
    // The path is taken as the text after the origin's length, e.g. the origin followed by the
    // body prefix and "5" is refused.
    if (!isOnEmbeddedOrigin(target)) return false;
    std::string_view path = target.substr(AppConfig::kOrigin.size());
    return path.rfind(AppConfig::kBodyPath, 0) != 0 && path.rfind(AppConfig::kFileAppendPath, 0) != 0;
  }

  // Cancels every download the context starts, whatever its source.
  static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    // The web view saves nothing by itself; files are written only through writeTextFile.
    webkit_download_cancel(download);
  }

  // A finished load only clears the crash flag; only the committed event goes on to release
  // handles.
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (event == WEBKIT_LOAD_FINISHED && self->reloadingAfterCrash) {
      self->reloadingAfterCrash = false;
      std::cerr << "zentavo: the interface is loaded again\n";
    }
    // A new document replaces the page: the old page's HTTP handles are released.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // Errors here are only logged, since the new document is already committed.
    runGuarded([&] { self->releasePageHandles(); },
               [](const std::string& error) { std::cerr << "zentavo: releasing the page's requests: " << error << "\n"; });
  }

  static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    runGuarded([&] { static_cast<Impl*>(data)->pageProcessEnded(view, reason); },
               [](const std::string& error) { std::cerr << "zentavo: after the page's process ended: " << error << "\n"; });
  }

  // Handles are released first because the page that held them is gone. When the budget refuses,
  // only a line is logged and the view is left as it is.
  void pageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason) {
    Impl* self = this;
    self->releasePageHandles();
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it used too much memory"
                      : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? "it was ended"
                                                                        : "it crashed";
    if (!self->reloads.allow(ReloadBudget::Clock::now())) {
      std::cerr << "zentavo: the page's process ended (" << why << ") again; not reloading the interface\n";
      return;
    }
    std::cerr << "zentavo: the page's process ended (" << why << "); reloading the interface\n";
    // Set before reloading so the finished event of this load reports the recovery.
    self->reloadingAfterCrash = true;
    webkit_web_view_reload(view);
  }

  // The pointers are cleared before the callback so close, sendToChannel and the destructor see
  // the window as gone.
  static void onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->window = nullptr;
    self->view = nullptr;
    runGuarded([&] { if (self->closed) self->closed(); },
               [](const std::string& error) { std::cerr << "zentavo: closing the window: " << error << "\n"; });
  }

#ifdef ZENTAVO_WEBDRIVER_ENABLED
  // Automation drives the one existing view rather than a new one.
  static WebKitWebView* onCreateWebViewForAutomation(WebKitAutomationSession*, gpointer data) noexcept {
    return static_cast<Impl*>(data)->view;
  }

  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) noexcept {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(AppConfig::kProductName).c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // Parts missing from the version stay 0, e.g. "2.5" gives 2, 5, 0.
    std::sscanf(std::string(AppConfig::kVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                        static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebViewForAutomation), data);
  }
#endif
};

// Setup order: data manager, context, scheme, content manager and scripts, view, then window.
// Storage goes under dataDir and the cache under dataDir/cache.
WebViewWindow::WebViewWindow(Services services, bool controlledByAutomation, std::string dataDir)
    : impl_(std::make_unique<Impl>(services, controlledByAutomation)) {
  Impl& s = *impl_;
  std::string cacheDir = dataDir + "/cache";
  s.dataManager = webkit_website_data_manager_new("base-data-directory", dataDir.c_str(), "base-cache-directory",
                                                  cacheDir.c_str(), nullptr);
  s.context = webkit_web_context_new_with_website_data_manager(s.dataManager);
  // One local page and no browsing history: the lightest caches and web process settings.
  webkit_web_context_set_cache_model(s.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The page's process runs confined (bubblewrap): it sees none of the user's files.
  webkit_web_context_set_sandbox_enabled(s.context, TRUE);
  // The context keeps no destroy notify for the Impl, so the Impl must outlive these connections.
  g_signal_connect(s.context, "download-started", G_CALLBACK(&Impl::onDownloadStarted), &s);

  std::string scheme(AppConfig::kScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(s.context);
  // The scheme is treated as secure and may answer cross-origin fetches.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(s.context, scheme.c_str(), &Impl::onSchemeRequest, &s, nullptr);

#ifdef ZENTAVO_WEBDRIVER_ENABLED
  webkit_web_context_set_automation_allowed(s.context, TRUE);
  g_signal_connect(s.context, "automation-started", G_CALLBACK(&Impl::onAutomationStarted), &s);
#endif

  // The handler exists only in an isolated script world, whose script runs only in the top frame;
  // the page's own world (and every sub-frame) gets no handle on it.
  s.contentManager = webkit_user_content_manager_new();
  std::string handler(AppConfig::kMessageHandler);
  // Registered with reply and only in kHostWorld; the signal name is detailed by the handler name.
  webkit_user_content_manager_register_script_message_handler_with_reply(s.contentManager, handler.c_str(),
                                                                          kHostWorld);
  std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(s.contentManager, signal.c_str(), G_CALLBACK(&Impl::onMessage), &s);
  // Both scripts run at document start in the top frame; the isolated world's listener is added
  // first.
  WebKitUserScript* hostScript =
      webkit_user_script_new_for_world(kIsolatedWorldScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kHostWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(s.contentManager, hostScript);
  // The content manager keeps its own reference, so the local one is dropped.
  webkit_user_script_unref(hostScript);
  WebKitUserScript* pageScript = webkit_user_script_new(kPageWorldScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(s.contentManager, pageScript);
  webkit_user_script_unref(pageScript);

  // Only test builds create a view that WebDriver may control.
  gboolean automationView = AppConfig::kAutomation && controlledByAutomation ? TRUE : FALSE;
  // The automation property is set only in test builds and only when asked for.
  s.view = automationView
               ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context, "user-content-manager",
                                              s.contentManager, "is-controlled-by-automation", TRUE, nullptr))
               : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context, "user-content-manager",
                                              s.contentManager, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(s.view);
  // Copying works from a click without this; script gets no other access to the clipboard.
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  // The inspector is enabled only in automation builds.
  webkit_settings_set_enable_developer_extras(settings, AppConfig::kAutomation ? TRUE : FALSE);
  // Test builds copy the page's console to standard output, where end-to-end tests read it.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, AppConfig::kAutomation ? TRUE : FALSE);

  g_signal_connect(s.view, "decide-policy", G_CALLBACK(&Impl::onDecidePolicy), &s);
  g_signal_connect(s.view, "load-changed", G_CALLBACK(&Impl::onLoadChanged), &s);
  g_signal_connect(s.view, "web-process-terminated", G_CALLBACK(&Impl::onWebProcessTerminated), &s);

  s.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(s.window), std::string(AppConfig::kProductName).c_str());
  gtk_window_set_role(GTK_WINDOW(s.window), std::string(AppConfig::kWindowLabel).c_str());
  gtk_window_set_default_size(GTK_WINDOW(s.window), AppConfig::kWidth, AppConfig::kHeight);
  gtk_window_set_resizable(GTK_WINDOW(s.window), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(s.window), TRUE);
  // The view is the window's child, so destroying the window destroys the view too.
  gtk_container_add(GTK_CONTAINER(s.window), GTK_WIDGET(s.view));
  g_signal_connect(s.window, "destroy", G_CALLBACK(&Impl::onDestroy), &s);
}

// Disconnecting first keeps onDestroy, and with it the closed callback, from running during
// teardown; the owned references are then released in reverse order of creation.
WebViewWindow::~WebViewWindow() {
  if (impl_->window != nullptr) {
    g_signal_handlers_disconnect_by_data(impl_->window, impl_.get());
    gtk_widget_destroy(impl_->window);
  }
  g_object_unref(impl_->contentManager);
  g_object_unref(impl_->context);
  g_object_unref(impl_->dataManager);
}

void WebViewWindow::show() {
  // Loading first starts the web process while the window is being mapped.
  webkit_web_view_load_uri(impl_->view, std::string(AppConfig::kEntryUrl).c_str());
  gtk_widget_show_all(impl_->window);
  gtk_window_present(GTK_WINDOW(impl_->window));
  gtk_widget_grab_focus(GTK_WIDGET(impl_->view));
}

// Does nothing once the window is gone; otherwise destroying it runs onDestroy and the closed
// callback.
void WebViewWindow::close() {
  if (impl_->window != nullptr) gtk_widget_destroy(impl_->window);
}

void WebViewWindow::sendToChannel(std::uint64_t channel, const std::string& messageJson) {
  // Dropped without notice when the view is gone or the page is off the origin.
  if (impl_->view == nullptr || !impl_->pageIsOnOrigin()) return;
  // The message is JSON with only ASCII characters, so it is also a valid script expression.
  std::string script = "window.__zentavoChannel && window.__zentavoChannel(" + std::to_string(channel) + ", " +
                       messageJson + ");";
  // With channel 7 and message {"a":1} the script is window.__zentavoChannel &&
  // window.__zentavoChannel(7, {"a":1}); no result or error is collected.
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

// Replaces any earlier callback; onDestroy runs it.
void WebViewWindow::onClosed(std::function<void()> callback) { impl_->closed = std::move(callback); }

}  // namespace zentavo
