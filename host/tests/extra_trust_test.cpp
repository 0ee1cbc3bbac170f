#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "http/ExtraTrust.h"

namespace zentavo {
namespace {

constexpr const char* kSystemCert = "-----BEGIN CERTIFICATE-----\nSYSTEM\n-----END CERTIFICATE-----";
constexpr const char* kExtraCert = "-----BEGIN CERTIFICATE-----\nEXTRA\n-----END CERTIFICATE-----\n";

class ExtraTrustFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zentavo-trust-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

TEST_F(ExtraTrustFiles, TheSystemStoreIsKeptAndTheExtraCaAddedAfterIt) {
  // The system file lacks a final line break: the two certificates must not run together.
  auto bundle = bundleWithExtraCa(write("extra.pem", kExtraCert), write("system.pem", kSystemCert));
  ASSERT_TRUE(bundle) << bundle.error();
  EXPECT_EQ(bundle.value(), std::string(kSystemCert) + "\n" + kExtraCert);
}

TEST_F(ExtraTrustFiles, WithoutASystemStoreOnlyTheExtraCaIsTrusted) {
  std::string extra = write("extra.pem", kExtraCert);
  for (const std::string& system : {std::string(), dir_ + "/missing.pem"}) {
    auto bundle = bundleWithExtraCa(extra, system);
    ASSERT_TRUE(bundle) << system << ": " << bundle.error();
    EXPECT_EQ(bundle.value(), kExtraCert) << system;
  }
}

TEST_F(ExtraTrustFiles, AnExtraFileThatIsMissingOrHoldsNoCertificateIsRefused) {
  std::string system = write("system.pem", kSystemCert);
  struct Case {
    std::string path;
    std::string expected;
  } cases[] = {
      {dir_ + "/missing.pem", "cannot read " + dir_ + "/missing.pem"},
      {dir_, "cannot read " + dir_},  // a folder
      {write("empty.pem", ""), " holds no PEM certificate"},
      {write("key.pem", "-----BEGIN PRIVATE KEY-----\nKEY\n-----END PRIVATE KEY-----\n"), " holds no PEM certificate"},
  };
  for (const auto& c : cases) {
    auto bundle = bundleWithExtraCa(c.path, system);
    ASSERT_FALSE(bundle) << c.path;
    EXPECT_NE(bundle.error().find(c.expected), std::string::npos) << bundle.error();
  }
}

TEST(ExtraTrust, TheDefaultStoreIsTheOneLibcurlWasBuiltWith) {
  // Debian's libcurl names its bundle; an empty answer would silently drop the system store.
  std::string path = defaultCaBundlePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(::access(path.c_str(), R_OK), 0) << path;
}

}  // namespace
}  // namespace zentavo
