#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Outcome.h"

namespace zentavo {

// minisign keys and detached signatures (Ed25519; the "ED" form signs the BLAKE2b-512 hash of
// the file, the legacy "Ed" form signs the file itself).
using KeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
  KeyId keyId{};
  std::array<std::uint8_t, 32> key{};

  // The two-line key file ("untrusted comment: …" and the key line).
  static Outcome<MinisignPublicKey> parseKeyFile(std::string_view text);
  // The key file encoded as one base64 text (how the build setting carries it).
  static Outcome<MinisignPublicKey> parseEncodedKeyFile(std::string_view base64);
};

struct MinisignSignature {
  bool prehashed = false;
  KeyId keyId{};
  std::array<std::uint8_t, 64> signature{};
  std::string trustedComment;
  std::array<std::uint8_t, 64> globalSignature{};

  // The four-line .minisig file, as text or encoded as one base64 text.
  static Outcome<MinisignSignature> parse(std::string_view textOrBase64);
};

// Checks the key id, the trusted comment's global signature, then the file's signature. The
// file is read in blocks (prehashed form) or mapped (legacy form), never copied whole.
Status verifyFileSignature(const MinisignPublicKey& key, const MinisignSignature& signature,
                           const std::string& path);

}  // namespace zentavo
