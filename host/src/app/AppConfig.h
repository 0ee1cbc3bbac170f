#pragma once

#include <string_view>

namespace zentavo {

// Fixed at build time (CMake cache settings).
struct AppConfig {
  static constexpr std::string_view kProductName = "Zentavo";
  static constexpr std::string_view kVersion = ZENTAVO_VERSION;
  static constexpr std::string_view kIdentifier = ZENTAVO_APP_ID;
  // The maker's web site ("" when the build has none: then there are no update checks).
  static constexpr std::string_view kWebsiteBaseUrl = ZENTAVO_WEBSITE_BASE_URL;
  static constexpr std::string_view kUpdatePath = "/updates/latest.json";
  // The minisign key file, base64-encoded, whose private half signs every release package.
  static constexpr std::string_view kUpdaterPublicKey = ZENTAVO_UPDATER_PUBLIC_KEY;
  static constexpr std::string_view kWindowLabel = "main";
  static constexpr int kWidth = 1280;
  static constexpr int kHeight = 900;
  static constexpr std::string_view kScheme = "zentavo";
  static constexpr std::string_view kOriginHost = "app";
  static constexpr std::string_view kOrigin = "zentavo://app";
  static constexpr std::string_view kEntryUrl = "zentavo://app/";
  static constexpr std::string_view kMessageHandler = "zentavo";
  // Body chunks may also be fetched from the embedded origin under this path.
  static constexpr std::string_view kBodyPath = "/__bridge/body/";
  // Bytes for an open Downloads file may be posted to the embedded origin under this path.
  static constexpr std::string_view kFileAppendPath = "/__bridge/file/";
#ifdef ZENTAVO_WEBDRIVER_ENABLED
  static constexpr bool kAutomation = true;
  // The benchmark compares the host's transport with the page's own fetch of a loopback server.
  static constexpr std::string_view kTestConnectSources = "http://127.0.0.1:*";
#else
  static constexpr bool kAutomation = false;
  static constexpr std::string_view kTestConnectSources = "";
#endif
};

// True for addresses of the embedded origin itself ("zentavo://app", "zentavo://app/...").
inline bool isOnEmbeddedOrigin(std::string_view uri) {
  std::string_view origin = AppConfig::kOrigin;
  if (uri.size() < origin.size() || uri.substr(0, origin.size()) != origin) return false;
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
}

}  // namespace zentavo
