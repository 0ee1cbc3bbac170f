#include "core/ResponseHeaders.h"

namespace zentavo {

std::string contentSecurityPolicy(std::string_view extraConnectSources) {
  std::string connect = "connect-src 'self'";
  if (!extraConnectSources.empty()) connect += " " + std::string(extraConnectSources);
  return "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self' data:; " + connect +
         "; frame-src 'none'; child-src 'none'; worker-src 'none'; object-src 'none'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'";
}

HeaderList assetHeaders(std::string_view contentType, std::string_view extraConnectSources) {
  HeaderList headers = {{"X-Content-Type-Options", "nosniff"}};
  if (contentType == "text/html") {
    headers.emplace_back("Content-Security-Policy", contentSecurityPolicy(extraConnectSources));
  }
  return headers;
}

HeaderList bodyChunkHeaders() {
  return {
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Security-Policy", "sandbox"},
      {"Cross-Origin-Resource-Policy", "same-origin"},
  };
}

}  // namespace zentavo
