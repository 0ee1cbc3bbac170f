#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Bridge.h"
#include "core/EmbeddedAssets.h"
#include "http/HttpExchanges.h"
#include "platform/Platform.h"

namespace zentavo {

// The one application window with its web view, the embedded origin, the bridge's message
// handler and the navigation rules. Each platform implements it in its own folder
// (platform/gtk/WebViewWindow.cpp: GTK 3 + WebKitGTK).
class WebViewWindow {
 public:
  struct Services {
    const EmbeddedAssets& assets;
    const Bridge& bridge;
    HttpExchanges& http;
    Launcher& launcher;
    // Releases the page's other handles (open files) when the page goes away.
    std::function<void()> releasePageHandles;
    // Appends bytes the page posted to one of its open Downloads files; `done` runs on the main loop.
    std::function<void(std::uint64_t handle, std::string bytes, std::function<void(Status)> done)> appendFile;
  };

  WebViewWindow(Services services, bool controlledByAutomation, std::string dataDir);
  ~WebViewWindow();
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  void show();
  void close();
  // Hands one progress message (a JSON text) to the page's channel `channel`; the page's bridge
  // module receives it through window.__zentavoChannel(channel, message).
  void sendToChannel(std::uint64_t channel, const std::string& messageJson);
  // Called once the window has been destroyed.
  void onClosed(std::function<void()> callback);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zentavo
