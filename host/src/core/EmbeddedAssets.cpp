/*
 * Serves the interface files compiled into the program. The constructor indexes the file table by
 * path, resolve maps a request path to a table path with the entry page as fallback, and serve
 * looks that path up, decompresses it with Brotli and attaches a content type picked by extension.
 */
#include "core/EmbeddedAssets.h"

#include <brotli/decode.h>

namespace zentavo {

namespace {
constexpr std::string_view kEntryPage = "/index.html";

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}
}  // namespace

EmbeddedAssets::EmbeddedAssets(std::span<const EmbeddedFile> files) {
  // Keeps pointers into the caller's table, which must outlive this object; on a duplicate path
  // emplace keeps the first entry.
  for (const auto& file : files) byPath_.emplace(file.path, &file);
}

bool EmbeddedAssets::contains(std::string_view path) const { return byPath_.contains(std::string(path)); }

std::string EmbeddedAssets::resolve(std::string_view requestPath) const {
  if (requestPath.empty() || requestPath == "/") return std::string(kEntryPage);
  std::string path(requestPath);
  if (path.front() != '/') path.insert(path.begin(), '/');
  // E.g. "/about" tries "/about", then "/about.html", then "/about/index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (contains(candidate)) return candidate;
  }
  return std::string(kEntryPage);
}

Outcome<ServedAsset> EmbeddedAssets::serve(std::string_view requestPath) const {
  std::string path = resolve(requestPath);
  auto found = byPath_.find(path);
  // Reached only when the entry page itself is missing from the table, since resolve otherwise
  // answers a path it found.
  if (found == byPath_.end()) return fail("no embedded file for " + path);
  const EmbeddedFile& file = *found->second;
  auto bytes = brotliDecompress(file.data, file.compressedSize, file.originalSize);
  if (!bytes) return fail(path + ": " + bytes.error());
  return ServedAsset{path, contentTypeFor(path), std::move(bytes.value())};
}

std::string contentTypeFor(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
      {".png", "image/png"},  {".svg", "image/svg+xml"},
  };
  for (const auto& [ext, type] : kTypes) {
    if (endsWith(path, ext)) return std::string(type);
  }
  return "application/octet-stream";
}

Outcome<std::string> brotliDecompress(const std::uint8_t* data, std::size_t size, std::size_t originalSize) {
  std::string out(originalSize, '\0');
  std::size_t outSize = originalSize;
  // One spare byte lets a stream longer than recorded be detected instead of truncated.
  out.push_back('\0');
  outSize = out.size();
  auto result = BrotliDecoderDecompress(size, data, &outSize, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return fail("corrupt compressed data");
  // BrotliDecoderDecompress reports the bytes written in outSize, so a stream shorter than
  // recorded also fails here.
  if (outSize != originalSize) return fail("decompressed size does not match the table");
  out.resize(outSize);
  return out;
}

}  // namespace zentavo
