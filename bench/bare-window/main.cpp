// The reference for the start-up and memory benchmarks: the least a WebKitGTK app does to show
// a page from a custom scheme. One window, one web view, a one-line page from "bare://page/".
// When the page has painted its first content, one line goes to standard output:
//   first-contentful-paint <epoch milliseconds>
// With --exit-after-paint the process then ends; otherwise it stays open until closed.
// Like the app's test build, it may be driven by WebKitWebDriver (which sets
// WEBKIT_INSPECTOR_SERVER) or started with --automation: its one view is then controlled by
// automation and handed to the session, so the benchmark reads both pages the same way.
// Its page process runs in WebKit's sandbox, as the app's does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kPage =
    "<!doctype html><html><head><meta charset=utf-8><title>bare</title></head><body><p>ready</p>"
    "<script>new PerformanceObserver((list, observer) => {"
    "  for (const e of list.getEntries()) if (e.name === 'first-contentful-paint') {"
    "    observer.disconnect();"
    "    window.webkit.messageHandlers.bench.postMessage(String(performance.timeOrigin + e.startTime));"
    "  }"
    "}).observe({ type: 'paint', buffered: true });</script></body></html>";

bool exitAfterPaint = false;
WebKitWebView *theView = nullptr;

void servePage(WebKitURISchemeRequest *request, gpointer) {
  GInputStream *stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

void onPaint(WebKitUserContentManager *, WebKitJavascriptResult *result, gpointer) {
  JSCValue *value = webkit_javascript_result_get_js_value(result);
  char *text = jsc_value_to_string(value);
  std::printf("first-contentful-paint %s\n", text);
  std::fflush(stdout);
  g_free(text);
  if (exitAfterPaint) gtk_main_quit();
}

WebKitWebView *onCreateWebView(WebKitAutomationSession *, gpointer) { return theView; }

void onAutomationStarted(WebKitWebContext *, WebKitAutomationSession *session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateWebView), nullptr);
}

}  // namespace

int main(int argc, char **argv) {
  bool automation = g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--exit-after-paint") == 0) exitAfterPaint = true;
    if (std::strcmp(argv[i], "--automation") == 0) automation = true;
  }
  gtk_init(&argc, &argv);

  WebKitWebContext *context = webkit_web_context_new();
  // The app confines its page process the same way; without it the reference would skip the
  // sandbox's own start-up cost and the ratio would charge that cost to the app.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "bare", servePage, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "bare");
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(onAutomationStarted), nullptr);
  }

  WebKitUserContentManager *content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(onPaint), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "bench");

  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                            "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  theView = WEBKIT_WEB_VIEW(view);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 900);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://page/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
