#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Outcome.h"
#include "http/HttpTypes.h"

namespace zentavo {

inline constexpr int kMaxRedirects = 20;

// True for the statuses whose Location is followed.
bool isFollowedRedirect(long status);

// The request to send after a redirect `status` from `current` to the absolute URL `location`:
// 303 turns every method but HEAD into a GET, 301 and 302 turn a POST into a GET, and a request
// that becomes a GET loses its body and the headers that describe it; 307 and 308 keep the method
// and the body. Credentials (Authorization, Cookie, Proxy-Authorization) are not sent to another
// origin. Only http and https targets are followed, and never from https to http.
[[nodiscard]] Outcome<HttpRequest> requestAfterRedirect(const HttpRequest& current, long status,
                                                        std::string_view location);

// "scheme://host:port" of an absolute http or https URL, lower case and with the default port
// filled in; nothing when the URL has no such origin.
std::optional<std::string> originOf(std::string_view url);

}  // namespace zentavo
