/*
 * Plain value types that carry an HTTP request and a response head between the page's operations
 * and the transfer code; header lists keep their order and repeated names.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zentavo {

using HeaderList = std::vector<std::pair<std::string, std::string>>;
using Bytes = std::vector<std::uint8_t>;

struct HttpRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  std::optional<Bytes> body;
};

struct HttpHead {
  long status = 0;
  std::string statusText;
  std::string url;  // after redirects
  HeaderList headers;
};

}  // namespace zentavo
