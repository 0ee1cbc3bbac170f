#include "http/Redirects.h"

#include <gtest/gtest.h>

#include <string>

namespace zentavo {
namespace {

bool hasHeader(const HttpRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return true;
  }
  return false;
}

TEST(Redirects, MethodBodyAndCredentialsFollowTheStatusAndTheOrigin) {
  const HttpRequest post{"POST",
                         "https://cluster.example:9200/i/_search",
                         {{"Authorization", "Basic dTpw"}, {"Cookie", "s=1"}, {"Content-Type", "application/json"}},
                         Bytes{'{', '}'}};
  struct Case {
    long status;
    std::string location;
    std::string method;
    bool body;
    bool credentials;
  } cases[] = {
      {307, "https://cluster.example:9200/other", "POST", true, true},
      {308, "https://CLUSTER.example/other", "POST", true, false},  // port 443 is another origin
      {301, "https://cluster.example:9200/other", "GET", false, true},
      {302, "https://cluster.example:9200/other", "GET", false, true},
      {303, "https://cluster.example:9200/other", "GET", false, true},
      {307, "https://elsewhere.example:9200/i/_search", "POST", true, false},
      {307, "https://user:pw@cluster.example:9200/x", "POST", true, true},
  };
  for (const auto& c : cases) {
    auto next = requestAfterRedirect(post, c.status, c.location);
    ASSERT_TRUE(next.ok()) << c.status << " " << c.location << ": " << next.error();
    EXPECT_EQ(next.value().url, c.location);
    EXPECT_EQ(next.value().method, c.method) << c.status << " " << c.location;
    EXPECT_EQ(next.value().body.has_value(), c.body) << c.status << " " << c.location;
    EXPECT_EQ(hasHeader(next.value(), "Content-Type"), c.body) << c.status << " " << c.location;
    EXPECT_EQ(hasHeader(next.value(), "Authorization"), c.credentials) << c.status << " " << c.location;
    EXPECT_EQ(hasHeader(next.value(), "Cookie"), c.credentials) << c.status << " " << c.location;
  }

  // Other methods keep their method on 301 and 302; HEAD stays HEAD even on 303.
  HttpRequest put{"PUT", "http://h:9200/i", {}, Bytes{'x'}};
  EXPECT_EQ(requestAfterRedirect(put, 301, "http://h:9200/j").value().method, "PUT");
  EXPECT_TRUE(requestAfterRedirect(put, 302, "http://h:9200/j").value().body);
  HttpRequest head{"HEAD", "http://h:9200/i", {}, {}};
  EXPECT_EQ(requestAfterRedirect(head, 303, "http://h:9200/j").value().method, "HEAD");
}

TEST(Redirects, OnlyHttpAndHttpsAreFollowedAndNeverDownFromHttps) {
  const HttpRequest fromHttps{"GET", "https://h.example/", {}, {}};
  const HttpRequest fromHttp{"GET", "http://h.example/", {}, {}};
  const std::tuple<const HttpRequest*, const char*, bool> cases[] = {
      {&fromHttps, "https://other.example/", true},
      {&fromHttps, "http://h.example/", false},
      {&fromHttps, "HTTP://h.example/", false},
      {&fromHttp, "https://h.example/", true},
      {&fromHttp, "http://other.example:8080/", true},
      {&fromHttp, "ftp://h.example/", false},
      {&fromHttp, "file:///etc/passwd", false},
      {&fromHttp, "javascript:alert(1)", false},
  };
  for (const auto& [request, location, followed] : cases) {
    auto next = requestAfterRedirect(*request, 302, location);
    EXPECT_EQ(next.ok(), followed) << request->url << " -> " << location;
  }
  auto refused = requestAfterRedirect(fromHttps, 302, "http://admin:S3cret@h.example/");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().find("S3cret"), std::string::npos) << refused.error();
}

TEST(Redirects, OriginsCompareSchemeHostAndPortWithDefaults) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://H.example/x", "http://h.example:80"},
      {"https://h.example:443/x", "https://h.example:443"},
      {"https://u:p@h.example/x?y#z", "https://h.example:443"},
      {"http://[::1]/", "http://[::1]:80"},
      {"http://[::1]:9200/", "http://[::1]:9200"},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(originOf(url).value_or("<none>"), origin) << url;
  EXPECT_FALSE(originOf("ftp://h/").has_value());
  EXPECT_FALSE(originOf("http:h").has_value());
}

}  // namespace
}  // namespace zentavo
