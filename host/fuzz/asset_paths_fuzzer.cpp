// Request paths of the embedded origin against a small table, and stored data that is not what
// the table says it is.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/EmbeddedAssets.h"

namespace zentavo::generated {
std::span<const zentavo::EmbeddedFile> fixtureFiles();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const zentavo::EmbeddedAssets assets(zentavo::generated::fixtureFiles());
  std::string_view path(reinterpret_cast<const char*>(data), size);
  std::string resolved = assets.resolve(path);
  if (!assets.contains(resolved)) __builtin_trap();  // every path is answered from the table
  auto served = assets.serve(path);
  if (!served) __builtin_trap();
  (void)zentavo::contentTypeFor(path);
  // The same bytes as a compressed entry claiming a size of its own.
  std::size_t claimed = size == 0 ? 0 : (static_cast<std::size_t>(data[0]) << 8) % (1 << 16);
  (void)zentavo::brotliDecompress(data, size, claimed);
  return 0;
}
