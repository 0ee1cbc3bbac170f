#include "core/ResponseHeaders.h"

#include <gtest/gtest.h>

#include <string>

namespace zentavo {
namespace {

std::string valueOf(const HeaderList& headers, const std::string& name) {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return "<absent>";
}

TEST(ResponseHeaders, PagesGetAStrictPolicyAndNothingIsSniffed) {
  const std::string release = valueOf(assetHeaders("text/html", ""), "Content-Security-Policy");
  for (const char* directive :
       {"default-src 'none'", "script-src 'self';", "connect-src 'self';", "img-src 'self' data:", "frame-src 'none'",
        "object-src 'none'", "base-uri 'none'", "form-action 'none'", "frame-ancestors 'none'"}) {
    EXPECT_NE(release.find(directive), std::string::npos) << directive << " in " << release;
  }
  for (const char* loosening : {"unsafe-inline", "unsafe-eval", "127.0.0.1", "*;"}) {
    EXPECT_EQ(release.find(loosening), std::string::npos) << loosening << " in " << release;
  }
  // The test build may only add loopback connections.
  const std::string test = valueOf(assetHeaders("text/html", "http://127.0.0.1:*"), "Content-Security-Policy");
  EXPECT_NE(test.find("connect-src 'self' http://127.0.0.1:*;"), std::string::npos) << test;
  EXPECT_EQ(test.find("unsafe"), std::string::npos) << test;

  for (const char* type : {"text/html", "text/javascript", "text/css", "image/png"}) {
    EXPECT_EQ(valueOf(assetHeaders(type, ""), "X-Content-Type-Options"), "nosniff") << type;
  }
  EXPECT_EQ(valueOf(assetHeaders("text/javascript", ""), "Content-Security-Policy"), "<absent>");
}

TEST(ResponseHeaders, BodyChunksCanNeitherRunNorBeReadElsewhere) {
  const HeaderList headers = bodyChunkHeaders();
  EXPECT_EQ(valueOf(headers, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(valueOf(headers, "Content-Security-Policy"), "sandbox");
  EXPECT_EQ(valueOf(headers, "Cross-Origin-Resource-Policy"), "same-origin");
  EXPECT_EQ(valueOf(headers, "Cache-Control"), "no-store");
}

}  // namespace
}  // namespace zentavo
