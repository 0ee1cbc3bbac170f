#include "core/ResponseHeaders.h"

namespace zentavo {

std::string contentSecurityPolicy(bool testBuild) {
  std::string connect = testBuild ? "connect-src 'self' http://127.0.0.1:*" : "connect-src 'self'";
  return "default-src 'none'; script-src 'self'; style-src 'self'; font-src 'self'; img-src 'self' data:; " + connect +
         "; frame-src 'none'; child-src 'none'; worker-src 'none'; object-src 'none'; base-uri 'none'; "
         "form-action 'none'; frame-ancestors 'none'";
}

HeaderList assetHeaders(std::string_view contentType, bool testBuild) {
  HeaderList headers = {{"X-Content-Type-Options", "nosniff"}};
  if (contentType == "text/html") headers.emplace_back("Content-Security-Policy", contentSecurityPolicy(testBuild));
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
