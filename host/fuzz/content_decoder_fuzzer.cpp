// Compressed bodies of any shape, fed in pieces and taken in bounded steps the way the HTTP
// client does: no step gives more than its room, and a stuck decoder never claims more output.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/ContentDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr const char* kCodings[] = {"gzip", "deflate", "br"};
  auto decoder = zentavo::ContentDecoder::forCoding(kCodings[data[0] % 3]);
  if (!decoder || !decoder.value()) __builtin_trap();
  const std::size_t piece = 1 + data[1] % 64;
  const std::size_t room = 1 + (data[1] >> 6) * 4096;
  std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t total = 0;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    decoder.value()->feed(body.substr(at, piece));
    while (decoder.value()->hasPending()) {
      auto taken = decoder.value()->take(room);
      if (!taken) return 0;  // corrupt: the transfer fails
      if (taken.value().size() > room) __builtin_trap();
      total += taken.value().size();
      if (total > 64 * 1024 * 1024) return 0;
      if (taken.value().empty() && decoder.value()->hasPending()) __builtin_trap();
    }
  }
  return 0;
}
