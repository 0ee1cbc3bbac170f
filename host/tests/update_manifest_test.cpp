/*
 * Tests that parseUpdateManifest reads this platform's entry from manifest JSON text and refuses
 * manifests that cannot be installed. Every refusal case copies one valid manifest with a single
 * field removed, replaced or mistyped, so each failure traces to that one change. Each failure is
 * matched by a fragment of the error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "updater/UpdateManifest.h"

namespace zentavo {
namespace {

// Both platform entries carry the same signature text, so the signature asserts alone cannot tell
// which entry was read; the url asserts do that.
nlohmann::json validManifest() {
  return {{"version", "2.3.0"},
          {"notes", "Faster cluster view"},
          {"pub_date", "2026-12-01T12:00:00Z"},
          {"platforms",
           {{"linux-x86_64", {{"url", "https://zentavo.example/download/zentavo_2.3.0_amd64.deb"}, {"signature", "c2ln"}}},
            {"windows-x86_64", {{"url", "https://zentavo.example/download/Zentavo_2.3.0_x64-setup.exe"}, {"signature", "c2ln"}}}}}};
}

TEST(UpdateManifest, ReadsTheEntryOfThisPlatform) {
  auto offer = parseUpdateManifest(validManifest().dump(), kLinuxPlatform);
  ASSERT_TRUE(offer.ok()) << offer.error();
  EXPECT_EQ(offer.value().versionText, "2.3.0");
  EXPECT_EQ(offer.value().url, "https://zentavo.example/download/zentavo_2.3.0_amd64.deb");
  EXPECT_EQ(offer.value().signature, "c2ln");
  EXPECT_EQ(offer.value().notes, "Faster cluster view");
  EXPECT_EQ(offer.value().date, "2026-12-01T12:00:00Z");
  // The whole parsed document is kept beside the extracted fields, equal to the manifest before it
  // was dumped to text.
  EXPECT_EQ(offer.value().raw, validManifest());

  auto windows = parseUpdateManifest(validManifest().dump(), kWindowsPlatform);
  ASSERT_TRUE(windows.ok()) << windows.error();
  EXPECT_EQ(windows.value().url, "https://zentavo.example/download/Zentavo_2.3.0_x64-setup.exe");
}

TEST(UpdateManifest, RefusesWhatCannotBeInstalledSafely) {
  // Each helper starts from a fresh valid manifest, so the cases cannot leak changes into one
  // another.
  auto linux = [](const nlohmann::json& entry) {
    auto m = validManifest();
    m["platforms"]["linux-x86_64"] = entry;
    return m.dump();
  };
  auto with = [](const char* key, const nlohmann::json& value) {
    auto m = validManifest();
    m[key] = value;
    return m.dump();
  };
  auto without = [](const char* key) {
    auto m = validManifest();
    m.erase(key);
    return m.dump();
  };
  auto onlyWindows = validManifest();
  onlyWindows["platforms"].erase("linux-x86_64");

  struct Case {
    const char* name;
    std::string text;
    const char* failure;
  };
  // A version given as the number 2.3 is reported as missing rather than malformed, so only a JSON
  // string counts as a version. The string "2.3" then fails the semantic version check.
  const Case cases[] = {
      {"not JSON", "<html>502 Bad Gateway</html>", "not a JSON object"},
      {"a JSON list", "[]", "not a JSON object"},
      {"no version", without("version"), "no version"},
      {"a numeric version", with("version", 2.3), "no version"},
      {"a malformed version", with("version", "2.3"), "not a semantic version"},
      {"a version with a v", with("version", "v2.3.0"), "not a semantic version"},
      {"no platforms", without("platforms"), "no platforms"},
      {"no entry for this platform", onlyWindows.dump(), "no entry for linux-x86_64"},
      {"an entry that is not an object", linux("https://x.example/a.deb"), "no entry"},
      {"a plain http address", linux({{"url", "http://zentavo.example/a.deb"}, {"signature", "c2ln"}}), "no https url"},
      {"a file address", linux({{"url", "file:///tmp/a.deb"}, {"signature", "c2ln"}}), "no https url"},
      {"an address with a space", linux({{"url", "https://zentavo.example/a b.deb"}, {"signature", "c2ln"}}), "no https url"},
      {"no address", linux({{"signature", "c2ln"}}), "no https url"},
      {"no signature", linux({{"url", "https://zentavo.example/a.deb"}}), "no signature"},
      {"an empty signature", linux({{"url", "https://zentavo.example/a.deb"}, {"signature", ""}}), "no signature"},
      {"too large", std::string(kMaxManifestBytes + 1, ' '), "too large"},
  };
  // The oversized case is all spaces, which is also not JSON, yet its expected fragment is "too
  // large", so the size limit is reported for it instead of the JSON error.
  for (const auto& c : cases) {
    auto offer = parseUpdateManifest(c.text, kLinuxPlatform);
    ASSERT_FALSE(offer.ok()) << c.name;
    EXPECT_NE(offer.error().find(c.failure), std::string::npos) << c.name << ": " << offer.error();
  }
}

}  // namespace
}  // namespace zentavo
