#include "http/Redirects.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "core/UrlText.h"

namespace zentavo {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string schemeOf(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (std::size_t i = 0; i < colon; ++i) {
    char c = url[i];
    bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
              (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
  }
  return lower(url.substr(0, colon));
}

// Header names compare without regard to case, so "cookie" matches "Cookie".
bool nameIsOneOf(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* candidate : names) {
    if (strcasecmp(name.c_str(), candidate) == 0) return true;
  }
  return false;
}

}  // namespace

bool isFollowedRedirect(long status) {
  return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> originOf(std::string_view url) {
  std::string scheme = schemeOf(url);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  // schemeOf accepted only the characters before the first colon, so the scheme's length plus one
  // skips exactly "scheme:".
  std::string_view rest = url.substr(scheme.size() + 1);
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string hostPort = lower(authority);
  if (hostPort.empty()) return std::nullopt;
  // A port is what follows the last ":" outside an IPv6 literal.
  std::size_t bracket = hostPort.rfind(']');
  std::size_t colon = hostPort.rfind(':');
  bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
  if (!hasPort) hostPort += scheme == "https" ? ":443" : ":80";
  else if (colon + 1 == hostPort.size()) hostPort += scheme == "https" ? "443" : "80";
  return scheme + "://" + hostPort;
}

Outcome<HttpRequest> requestAfterRedirect(const HttpRequest& current, long status, std::string_view location) {
  std::string target = schemeOf(location);
  if (target != "http" && target != "https") {
    return fail("redirect to a URL that is not http or https: " + urlForMessages(location));
  }
  if (schemeOf(current.url) == "https" && target == "http") {
    return fail("redirect from https to http refused: " + urlForMessages(location));
  }
  HttpRequest next = current;
  next.url = std::string(location);
  // POST with 301 or 302 becomes GET, but PUT with 302 stays PUT, and HEAD with 303 stays HEAD.
  bool toGet = (status == 303 && current.method != "HEAD") || ((status == 301 || status == 302) && current.method == "POST");
  if (toGet) {
    next.method = "GET";
    next.body.reset();
    std::erase_if(next.headers, [](const auto& header) {
      return nameIsOneOf(header.first, {"Content-Type", "Content-Length", "Content-Encoding", "Content-Language",
                                        "Content-Location", "Transfer-Encoding", "Expect"});
    });
  }
  if (originOf(current.url) != originOf(next.url)) {
    std::erase_if(next.headers, [](const auto& header) {
      return nameIsOneOf(header.first, {"Authorization", "Cookie", "Proxy-Authorization"});
    });
  }
  return next;
}

}  // namespace zentavo
