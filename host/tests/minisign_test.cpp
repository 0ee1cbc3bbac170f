/*
 * Tests signature checking against fixtures in the ZENTAVO_FIXTURE_UPDATES directory: a release
 * file, signatures of it in prehashed and legacy form, one made with another key, and the test
 * public key. Tampered cases are built by editing lines of the signature text, such as swapping
 * key-id bytes inside the decoded signature line, changing the trusted comment or replacing the
 * first two characters of the signature line. Each case is written to a temporary file and given
 * to verifyFileSignature, which must succeed or fail with a message containing an expected phrase.
 * A second test covers reading the key from its base64-encoded form and refusing malformed keys
 * and signatures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/BodyQueue.h"
#include "updater/Minisign.h"

namespace zentavo {
namespace {

// Directory path supplied as a macro by the build.
const std::string kFixtures = ZENTAVO_FIXTURE_UPDATES;

std::string readFixture(const std::string& name) {
  std::ifstream in(kFixtures + "/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Index counts from 0: index 1 is the signature line and 2 the trusted comment line.
std::string lineOf(const std::string& text, int index) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i <= index; ++i) std::getline(in, line);
  return line;
}

// Each line is written back with "\n", so the result always ends in a newline.
std::string replaceLine(const std::string& text, int index, const std::string& replacement) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  for (int i = 0; std::getline(in, line); ++i) out += (i == index ? replacement : line) + "\n";
  return out;
}

// The signature line with its key id bytes (2..9) taken from another signature line.
std::string withKeyIdOf(const std::string& signatureLine, const std::string& keyIdSource) {
  // value() assumes both lines decode as base64.
  auto bytes = base64Decode(signatureLine).value();
  auto source = base64Decode(keyIdSource).value();
  bytes.replace(2, 8, source.substr(2, 8));
  return base64Encode(bytes);
}

class TempFile {
 public:
  explicit TempFile(const std::string& contents) {
    // The process id plus a per-process counter gives each TempFile its own name, so cases in one
    // loop never share a file.
    path_ = std::filesystem::temp_directory_path() / ("zentavo-minisign-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(counter_++));
    std::ofstream(path_, std::ios::binary) << contents;
  }
  // Each case's file is removed when its loop iteration ends.
  ~TempFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

TEST(Minisign, VerifiesWhatMinisignSignedAndRefusesEveryTampering) {
  const std::string file = readFixture("release.bin");
  const std::string prehashed = readFixture("release.bin.minisig");
  const std::string legacy = readFixture("release.bin.legacy.minisig");
  const std::string byOtherKey = readFixture("release.bin.other.minisig");
  std::string tamperedFile = file;
  // Flips the lowest bit of byte 3, so the length stays the same and only the content differs.
  tamperedFile[3] ^= 0x01;

  struct Case {
    const char* name;
    std::string signature;
    std::string contents;
    const char* failure;  // nullptr: verifies
  };
  const Case cases[] = {
      {"prehashed form", prehashed, file, nullptr},
      {"legacy form", legacy, file, nullptr},
      {"signature as base64 text, as the manifest carries it", base64Encode(prehashed), file, nullptr},
      {"tampered file", prehashed, tamperedFile, "does not match"},
      {"tampered file, legacy form", legacy, tamperedFile, "does not match"},
      {"truncated file", prehashed, file.substr(0, file.size() - 1), "does not match"},
      {"signed by another key", byOtherKey, file, "another key"},
      {"our signature with a wrong key id", replaceLine(prehashed, 1, withKeyIdOf(lineOf(prehashed, 1), lineOf(byOtherKey, 1))),
       file, "another key"},
      {"another key's signature wearing our key id",
       replaceLine(byOtherKey, 1, withKeyIdOf(lineOf(byOtherKey, 1), lineOf(prehashed, 1))), file, "trusted comment"},
      {"tampered trusted comment", replaceLine(prehashed, 2, lineOf(prehashed, 2) + "x"), file, "trusted comment"},
      {"trusted comment of another signature", replaceLine(prehashed, 2, lineOf(legacy, 2)), file, "trusted comment"},
      {"prehashed flag switched to legacy",
       replaceLine(prehashed, 1, "RW" + lineOf(prehashed, 1).substr(2)), file, "does not match"},
  };
  auto key = MinisignPublicKey::parseKeyFile(readFixture("test.pub"));
  ASSERT_TRUE(key.ok()) << key.error();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile downloaded(c.contents);
    auto signature = MinisignSignature::parse(c.signature);
    ASSERT_TRUE(signature.ok()) << signature.error();
    Status verdict = verifyFileSignature(key.value(), signature.value(), downloaded.path());
    if (c.failure == nullptr) {
      EXPECT_TRUE(verdict.ok()) << verdict.error();
    } else {
      ASSERT_FALSE(verdict.ok());
      // Only a substring of the message is checked, so the wording around each phrase may change.
      EXPECT_NE(verdict.error().find(c.failure), std::string::npos) << verdict.error();
    }
  }
}

TEST(Minisign, ReadsTheBuildSettingKeyAndRefusesMalformedKeysAndSignatures) {
  const std::string keyFile = readFixture("test.pub");
  std::string encoded = base64Encode(keyFile);
  // 152 base64 characters encode 112 to 114 bytes, depending on padding.
  EXPECT_EQ(encoded.size(), 152u);
  auto key = MinisignPublicKey::parseEncodedKeyFile(encoded);
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(key.value().key, MinisignPublicKey::parseKeyFile(keyFile).value().key);

  // Each must fail: empty text, the key line without its comment line, text that is not base64,
  // decoded data of the wrong form, a comment line without the expected prefix, and an extra
  // trailing line.
  for (const std::string& bad : std::vector<std::string>{std::string(), lineOf(keyFile, 1), "untrusted comment: x\nnot base64!\n",
                                 "untrusted comment: x\n" + base64Encode("Ed12345678") + "\n",
                                 "comment\n" + lineOf(keyFile, 1) + "\n", keyFile + "extra line\n"}) {
    EXPECT_FALSE(MinisignPublicKey::parseKeyFile(bad).ok()) << bad;
  }
  EXPECT_FALSE(MinisignPublicKey::parseEncodedKeyFile("@@@").ok());

  const std::string signature = readFixture("release.bin.minisig");
  // Each must fail: empty text, a comment line without the trusted prefix, a short global
  // signature, a signature line with a different prefix, a fifth line, only two lines, and 10000
  // characters of 'A'.
  for (const std::string& bad : std::vector<std::string>{std::string(), replaceLine(signature, 2, "comment: no trusted prefix"), replaceLine(signature, 3, "AAAA"),
        replaceLine(signature, 1, base64Encode("EX" + std::string(72, 'a'))), signature + "fifth line\n",
        lineOf(signature, 0) + "\n" + lineOf(signature, 1) + "\n", std::string(10000, 'A')}) {
    EXPECT_FALSE(MinisignSignature::parse(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace zentavo
