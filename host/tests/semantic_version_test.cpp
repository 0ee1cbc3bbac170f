#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "updater/SemanticVersion.h"

namespace zentavo {
namespace {

TEST(SemanticVersion, AcceptsOnlyWellFormedVersions) {
  for (const char* text : {"2.2.9", "0.0.0", "10.20.30", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0+build.007",
                           "1.0.0-rc.1+sha.5114f85", "18446744073709551615.0.0"}) {
    EXPECT_TRUE(SemanticVersion::parse(text).ok()) << text;
  }
  for (const char* text : {"", "2.2", "2.2.9.1", "v2.2.9", "02.2.9", "2.2.09", "2.2.9-", "2.2.9-01", "2.2.9+",
                           "2.2.9-a..b", "2.2.9-b@d", " 2.2.9", "2.2.9 ", "-1.0.0", "1.x.0",
                           "18446744073709551616.0.0"}) {
    EXPECT_FALSE(SemanticVersion::parse(text).ok()) << text;
  }
}

int order(const char* a, const char* b) {
  return compareVersions(SemanticVersion::parse(a).value(), SemanticVersion::parse(b).value());
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each version sorts before the next one.
  const std::vector<const char*> ascending = {
      "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2", "1.0.0-beta.11",
      "1.0.0-rc.1",  "1.0.0",         "2.2.9",            "2.2.10",     "2.3.0-rc.1",   "2.3.0",
      "2.10.0",      "10.0.0"};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(order(ascending[i], ascending[i + 1]), 0) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_GT(order(ascending[i + 1], ascending[i]), 0) << ascending[i + 1] << " > " << ascending[i];
  }
  EXPECT_EQ(order("2.2.9", "2.2.9"), 0);
  EXPECT_EQ(order("2.2.9+build.1", "2.2.9+build.2"), 0);
  EXPECT_EQ(order("1.0.0-rc.99999999999999999999", "1.0.0-rc.100000000000000000000"), -1);
}

}  // namespace
}  // namespace zentavo
