#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/Outcome.h"

namespace zentavo {

// One file of the interface, stored Brotli-compressed in the executable.
struct EmbeddedFile {
  const char* path;  // "/index.html", "/assets/index-abc.js", ...
  const std::uint8_t* data;
  std::size_t compressedSize;
  std::size_t originalSize;
};

struct ServedAsset {
  std::string path;  // the table path that was chosen
  std::string contentType;
  std::string bytes;  // decompressed
};

class EmbeddedAssets {
 public:
  explicit EmbeddedAssets(std::span<const EmbeddedFile> files);

  std::size_t size() const { return byPath_.size(); }
  bool contains(std::string_view path) const;

  // Applies the path rules: "" and "/" mean the entry page; then the path itself, the path with
  // ".html", the path with "/index.html"; anything else falls back to the entry page.
  std::string resolve(std::string_view requestPath) const;

  // Resolves and decompresses. Fails only when the table itself is broken.
  Outcome<ServedAsset> serve(std::string_view requestPath) const;

 private:
  std::unordered_map<std::string, const EmbeddedFile*> byPath_;
};

std::string contentTypeFor(std::string_view path);

Outcome<std::string> brotliDecompress(const std::uint8_t* data, std::size_t size, std::size_t originalSize);

}  // namespace zentavo
