// Response head lines as a server sends them, and the request that follows a redirect to a
// Location the server names.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/Redirects.h"
#include "http/ResponseHead.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start + 1);
    zentavo::HeadLine parsed = zentavo::parseHeadLine(line);
    if (parsed.status < 0 || parsed.status > 999) __builtin_trap();
    if (parsed.kind == zentavo::HeadLine::Kind::Field) {
      zentavo::HttpRequest request{"PUT", "http://a.example/x", {{"Cookie", "c"}, {"Content-Type", "t"}}, zentavo::Bytes{1}};
      auto next = zentavo::requestAfterRedirect(request, 303, parsed.value);
      if (next && (next.value().method != "GET" || next.value().body)) __builtin_trap();
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return 0;
}
