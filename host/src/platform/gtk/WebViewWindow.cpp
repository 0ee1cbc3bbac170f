#include "platform/WebViewWindow.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <cstring>
#include <iostream>

#include "app/AppConfig.h"
#include "core/ReloadBudget.h"
#include "core/Scopes.h"

namespace zentavo {

namespace {

// Sends clicks on external links that open a new window to the system's default handler.
constexpr const char* kLinkScript = R"JS((() => {
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0) return;
    const start = event.target instanceof Element ? event.target : event.target && event.target.parentElement;
    const link = start && start.closest('a[href]');
    if (!link || link.getAttribute('target') !== '_blank') return;
    const href = String(link.href);
    if (!/^(https?:\/\/|mailto:|tel:)/i.test(href)) return;
    event.preventDefault();
    window.webkit.messageHandlers.zentavo
      .postMessage({ op: 'openExternal', args: { path: href } })
      .catch((error) => console.error('[host] openExternal failed', error && error.message));
  });
})();)JS";

// Answers one page call through WebKit's script message reply.
class WebKitReply final : public Reply {
 public:
  WebKitReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~WebKitReply() override {
    if (!answered_) webkit_script_message_reply_return_error_message(reply_, "the operation ended without an answer");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  void resolve(Json value) override {
    if (answered_) return;
    answered_ = true;
    JSCValue* result = nullptr;
    if (value.is_null()) {
      result = jsc_value_new_null(context_);
    } else if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      GBytes* bytes = g_bytes_new(text.data(), text.size());
      result = jsc_value_new_string_from_bytes(context_, bytes);
      g_bytes_unref(bytes);
    } else {
      std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
      result = jsc_value_new_from_json(context_, text.c_str());
    }
    webkit_script_message_reply_return_value(reply_, result);
    g_object_unref(result);
  }

  void reject(std::string text) override {
    if (answered_) return;
    answered_ = true;
    webkit_script_message_reply_return_error_message(reply_, text.c_str());
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

void finishWithBytes(WebKitURISchemeRequest* request, int status, const char* reason, std::string bytes,
                     const std::string& contentType, bool noStore) {
  auto* holder = new std::string(std::move(bytes));
  GBytes* data = g_bytes_new_with_free_func(
      holder->data(), holder->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, holder);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (noStore) soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(data);
}

void finishWithError(WebKitURISchemeRequest* request, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

struct WebViewWindow::Impl {
  Services services;
  bool automation;
  WebKitWebsiteDataManager* dataManager = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* contentManager = nullptr;
  WebKitWebView* view = nullptr;
  GtkWidget* window = nullptr;
  std::function<void()> closed;
  // After the page's process ends (it crashed, or ran out of memory on a huge document), the
  // interface is loaded again rather than leaving an empty window; a page that keeps ending its
  // process is not reloaded more than three times a minute.
  ReloadBudget reloads{3, std::chrono::minutes(1)};

  explicit Impl(Services s, bool controlled) : services(s), automation(controlled) {}

  bool pageIsOnOrigin() const {
    const char* uri = webkit_web_view_get_uri(view);
    return uri != nullptr && isOnEmbeddedOrigin(uri);
  }

  static gboolean onMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                            gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto answer = std::make_shared<WebKitReply>(reply, jsc_value_get_context(value));
    char* text = jsc_value_to_json(value, 0);
    Json message = text != nullptr ? Json::parse(text, nullptr, false) : Json();
    g_free(text);
    if (message.is_discarded()) {
      answer->reject("malformed call: the message is not a JSON value");
      return TRUE;
    }
    self->services.bridge.dispatch(message, self->pageIsOnOrigin(), answer);
    return TRUE;
  }

  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    if (uri == nullptr || !isOnEmbeddedOrigin(uri)) {
      finishWithError(request, "unknown origin");
      return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "";
    std::string_view bodyPath = AppConfig::kBodyPath;
    if (path.rfind(bodyPath, 0) == 0) {
      self->serveBodyChunk(request, path.substr(bodyPath.size()));
      return;
    }
    auto asset = self->services.assets.serve(path);
    if (!asset) {
      finishWithError(request, asset.error());
      return;
    }
    finishWithBytes(request, 200, "OK", std::move(asset.value().bytes), asset.value().contentType, false);
  }

  void serveBodyChunk(WebKitURISchemeRequest* request, const std::string& idText) {
    WebKitWebView* requester = webkit_uri_scheme_request_get_web_view(request);
    if (requester != view || !pageIsOnOrigin()) {
      finishWithBytes(request, 403, "Forbidden", "call refused: only the application page may read bodies",
                      "text/plain", true);
      return;
    }
    std::uint64_t id = 0;
    auto [end, error] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (error != std::errc() || end != idText.data() + idText.size() || id == 0) {
      finishWithBytes(request, 400, "Bad Request", "httpReadBody: malformed body id", "text/plain", true);
      return;
    }
    g_object_ref(request);
    services.http.readBody(id, [request](Outcome<std::string> chunk) {
      if (chunk) {
        finishWithBytes(request, 200, "OK", std::move(chunk.value()), "application/octet-stream", true);
      } else {
        finishWithBytes(request, 500, "Body Read Failed", "httpReadBody: " + chunk.error(), "text/plain", true);
      }
      g_object_unref(request);
    });
  }

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string target = uri != nullptr ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      if (isOnEmbeddedOrigin(target) || target == "about:blank" || target == "about:srcdoc") {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    // A new window was asked for (e.g. a link with target _blank): external URLs go to the
    // desktop's handler, nothing opens inside the application.
    webkit_policy_decision_ignore(decision);
    if (checkExternalUrl(target)) {
      self->services.launcher.openUri(target, [target](Status opened) {
        if (!opened) std::cerr << "zentavo: " << opened.error() << "\n";
      });
    }
    return TRUE;
  }

  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document replaces the page: the old page's HTTP handles are released.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Impl*>(data)->services.http.releaseAll();
  }

  static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->services.http.releaseAll();
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "it used too much memory"
                      : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API ? "it was ended"
                                                                        : "it crashed";
    if (!self->reloads.allow(ReloadBudget::Clock::now())) {
      std::cerr << "zentavo: the page's process ended (" << why << ") again; not reloading the interface\n";
      return;
    }
    std::cerr << "zentavo: the page's process ended (" << why << "); reloading the interface\n";
    webkit_web_view_reload(view);
  }

  static void onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->window = nullptr;
    self->view = nullptr;
    if (self->closed) self->closed();
  }

#ifdef ZENTAVO_WEBDRIVER_ENABLED
  static WebKitWebView* onCreateWebViewForAutomation(WebKitAutomationSession*, gpointer data) {
    return static_cast<Impl*>(data)->view;
  }

  static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(AppConfig::kProductName).c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(std::string(AppConfig::kVersion).c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                        static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebViewForAutomation), data);
  }
#endif
};

WebViewWindow::WebViewWindow(Services services, bool controlledByAutomation, std::string dataDir)
    : impl_(std::make_unique<Impl>(services, controlledByAutomation)) {
  Impl& s = *impl_;
  std::string cacheDir = dataDir + "/cache";
  s.dataManager = webkit_website_data_manager_new("base-data-directory", dataDir.c_str(), "base-cache-directory",
                                                  cacheDir.c_str(), nullptr);
  s.context = webkit_web_context_new_with_website_data_manager(s.dataManager);
  // One local page and no browsing history: the lightest caches and web process settings.
  webkit_web_context_set_cache_model(s.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  std::string scheme(AppConfig::kScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(s.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(s.context, scheme.c_str(), &Impl::onSchemeRequest, &s, nullptr);

#ifdef ZENTAVO_WEBDRIVER_ENABLED
  webkit_web_context_set_automation_allowed(s.context, TRUE);
  g_signal_connect(s.context, "automation-started", G_CALLBACK(&Impl::onAutomationStarted), &s);
#endif

  s.contentManager = webkit_user_content_manager_new();
  std::string handler(AppConfig::kMessageHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(s.contentManager, handler.c_str(), nullptr);
  std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(s.contentManager, signal.c_str(), G_CALLBACK(&Impl::onMessage), &s);
  WebKitUserScript* linkScript = webkit_user_script_new(kLinkScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(s.contentManager, linkScript);
  webkit_user_script_unref(linkScript);

  // Only test builds create a view that WebDriver may control.
  gboolean automationView = AppConfig::kAutomation && controlledByAutomation ? TRUE : FALSE;
  s.view = automationView
               ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context, "user-content-manager",
                                              s.contentManager, "is-controlled-by-automation", TRUE, nullptr))
               : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s.context, "user-content-manager",
                                              s.contentManager, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(s.view);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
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
  gtk_container_add(GTK_CONTAINER(s.window), GTK_WIDGET(s.view));
  g_signal_connect(s.window, "destroy", G_CALLBACK(&Impl::onDestroy), &s);
}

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

void WebViewWindow::close() {
  if (impl_->window != nullptr) gtk_widget_destroy(impl_->window);
}

void WebViewWindow::sendToChannel(std::uint64_t channel, const std::string& messageJson) {
  if (impl_->view == nullptr || !impl_->pageIsOnOrigin()) return;
  // The message is JSON with only ASCII characters, so it is also a valid script expression.
  std::string script = "window.__zentavoChannel && window.__zentavoChannel(" + std::to_string(channel) + ", " +
                       messageJson + ");";
  webkit_web_view_evaluate_javascript(impl_->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void WebViewWindow::onClosed(std::function<void()> callback) { impl_->closed = std::move(callback); }

}  // namespace zentavo
