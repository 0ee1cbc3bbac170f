#include "core/ExternalUrl.h"

#include <gtest/gtest.h>

#include <string>

namespace zentavo {
namespace {

TEST(ExternalUrl, LongUrlsAreScannedWithoutRecursionAndCappedInLength) {
  // A 60 KB address used to overflow the stack of the pattern matcher.
  const std::string longAllowed = "https://a" + std::string(60 * 1024, 'a');
  EXPECT_TRUE(checkExternalUrl(longAllowed).ok());
  const std::string tooLong = "https://a" + std::string(kMaxExternalUrl, 'a');
  Status refused = checkExternalUrl(tooLong);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("too long"), std::string::npos) << refused.error();
  EXPECT_LT(refused.error().size(), 200u);
}

TEST(ExternalUrl, MailtoKeepsOnlySubjectBodyCcAndBcc) {
  const std::pair<const char*, const char*> cases[] = {
      {"mailto:a@b.example", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=Hi&body=x%20y", "mailto:a@b.example?subject=Hi&body=x%20y"},
      {"mailto:a@b.example?attach=/home/u/.ssh/id_rsa&subject=Hi", "mailto:a@b.example?subject=Hi"},
      {"mailto:a@b.example?Attachment=file:///etc/passwd&CC=c@d.example&bcc=e@f.example",
       "mailto:a@b.example?CC=c@d.example&bcc=e@f.example"},
      {"mailto:a@b.example?%61ttach=x&to=evil@x.example", "mailto:a@b.example"},
      {"mailto:a@b.example?subject=a&subject=b#frag", "mailto:a@b.example?subject=a&subject=b"},
      {"https://example.com/?attach=x", "https://example.com/?attach=x"},
  };
  for (const auto& [url, opened] : cases) {
    auto result = externalUrlToOpen(url);
    ASSERT_TRUE(result.ok()) << url;
    EXPECT_EQ(result.value(), opened) << url;
  }
  // What is left after dropping fields must still be an address worth opening.
  EXPECT_FALSE(externalUrlToOpen("mailto:a?attach=x").ok());
}

}  // namespace
}  // namespace zentavo
