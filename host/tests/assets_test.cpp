/*
 * Tests the embedded asset table. It checks how request paths resolve, that each fixture file is
 * served as its source bytes, the content type for each extension, that broken compressed data is
 * refused, and the origin check for the embedded page.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/AppConfig.h"
#include "core/EmbeddedAssets.h"

namespace zentavo::generated {
std::span<const zentavo::EmbeddedFile> fixtureFiles();
}

namespace zentavo {
namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, ResolvesRequestPathsWithFallbackToEntryPage) {
  EmbeddedAssets assets(generated::fixtureFiles());
  // The leading slash is optional, and an empty path or "/" gives the entry page. An extensionless
  // path tries ".html" and then a folder's index.html. Anything not in the table, including a path
  // with "..", falls back to /index.html rather than failing.
  const std::pair<const char*, const char*> cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/app.js", "/app.js"},
      {"app.js", "/app.js"},
      {"/about", "/about.html"},
      {"/sub", "/sub/index.html"},
      {"/sub/index.html", "/sub/index.html"},
      {"/constructor/view", "/index.html"},
      {"/missing.js", "/index.html"},
      {"/../index.html", "/index.html"},
  };
  for (const auto& [request, expected] : cases) EXPECT_EQ(assets.resolve(request), expected) << request;
}

TEST(EmbeddedAssets, EveryFileRoundTripsThroughTheCompressedTable) {
  EmbeddedAssets assets(generated::fixtureFiles());
  const std::filesystem::path root = ZENTAVO_FIXTURE_ASSETS;
  std::size_t files = 0;
  // Walks the fixture folder on disk. Each regular file must be in the table under its
  // "/"-prefixed relative path and be served with its exact bytes.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::string path = "/" + std::filesystem::relative(entry.path(), root).generic_string();
    ASSERT_TRUE(assets.contains(path)) << path;
    auto served = assets.serve(path);
    ASSERT_TRUE(served.ok()) << path << ": " << served.error();
    EXPECT_EQ(served.value().path, path);
    EXPECT_EQ(served.value().bytes, readFile(entry.path())) << path;
  }
  // Equal counts mean the table holds no entry beyond the files on disk.
  EXPECT_EQ(assets.size(), files);
}

TEST(EmbeddedAssets, ContentTypeFollowsTheExtension) {
  // Only the listed extensions get a specific type. The last extension decides, so "x.html.map" is
  // octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-1a2b.js", "text/javascript"},
      {"/assets/index-1a2b.css", "text/css"},
      {"/logo.png", "image/png"},
      {"/flags/br.svg", "image/svg+xml"},
      {"/fonts/a.woff2", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
      {"/x.html.map", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeFor(path), type) << path;
}

TEST(EmbeddedAssets, BrokenCompressedDataIsReportedNotServed) {
  const std::uint8_t garbage[] = {0xde, 0xad, 0xbe, 0xef, 0x00, 0x11};
  EXPECT_FALSE(brotliDecompress(garbage, sizeof garbage, 10).ok());

  EmbeddedAssets assets(generated::fixtureFiles());
  auto served = assets.serve("/app.js");
  ASSERT_TRUE(served.ok());
  // A table entry whose recorded size disagrees with its data is refused.
  for (const auto& file : generated::fixtureFiles()) {
    if (std::string_view(file.path) != "/app.js") continue;
    // The expected size is checked exactly: one byte too few or too many fails even though the
    // data itself is intact.
    EXPECT_FALSE(brotliDecompress(file.data, file.compressedSize, file.originalSize - 1).ok());
    EXPECT_FALSE(brotliDecompress(file.data, file.compressedSize, file.originalSize + 1).ok());
  }
}

TEST(EmbeddedOrigin, OnlyTheFixedOriginCounts) {
  // The host after the zentavo scheme must be exactly "app". A longer host, a dotted host,
  // userinfo or another scheme does not count.
  const std::pair<const char*, bool> cases[] = {
      {"zentavo://app/", true},
      {"zentavo://app", true},
      {"zentavo://app/#/constructor", true},
      {"zentavo://app?x=1", true},
      {"zentavo://apple/", false},
      {"zentavo://app.evil.example/", false},
      {"zentavo://app@evil/", false},
      {"http://app/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, expected] : cases) EXPECT_EQ(isOnEmbeddedOrigin(uri), expected) << uri;
}

}  // namespace
}  // namespace zentavo
