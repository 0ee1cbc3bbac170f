/*
 * Parses minisign public key files and detached signature files into fixed-size byte fields, then
 * checks a file on disk against them with libsodium's Ed25519 routines. The parsers only decode
 * and check the layout. verifyFileSignature does the checks in order: it matches the key ids, then
 * checks the global signature over the trusted comment, then picks the hashed or whole-file check
 * from the signature's form. Each failure comes back as a readable message rather than an
 * exception.
 */
#include "updater/Minisign.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <vector>

namespace zentavo {

namespace {

constexpr std::size_t kMaxKeyText = 4096;
constexpr std::size_t kMaxSignatureText = 8192;
constexpr std::size_t kMaxCommentLine = 1024;
constexpr std::size_t kReadBlock = 64 * 1024;  // small enough to stay in the CPU cache while hashed
constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// sodium_init runs only on the first call, through the function-local static. Its result is cached
// for every later call, so a failure at start stays a failure.
bool initSodium() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
  // Sized for the most bytes the text can decode to, plus slack for unpadded tails. For example,
  // 56 characters give a 45-byte buffer, of which a padded 56-character text fills at most 42.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  // length holds the count actually decoded, so the buffer shrinks to exactly the payload.
  out.resize(length);
  return out;
}

// Lines without their line ends ("\n" or "\r\n"); a final line end is optional.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  // Empty input yields no lines at all. "a\n\n" yields "a" and one empty line, which the parsers
  // treat differently.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string hexKeyId(const KeyId& id) {
  // minisign prints the id as a little-endian 64-bit number.
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // Walks from the last byte down to the first. A first byte 0x0A and a last byte 0xB1 give a text
  // that starts with "B1" and ends with "0A".
  for (std::size_t i = id.size(); i-- > 0;) {
    out += digits[id[i] >> 4];
    out += digits[id[i] & 15];
  }
  return out;
}

Status verifyPrehashed(const MinisignPublicKey& key, const MinisignSignature& signature, int fd) {
  crypto_generichash_state state;
  // The 64-byte unkeyed BLAKE2b digest, which the prehashed form signs in place of the file.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  std::vector<unsigned char> block(kReadBlock);
  while (true) {
    // Reads from the descriptor's current offset, which is the start because the caller has just
    // opened it. A read interrupted by a signal is retried; any other error ends the check.
    ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot read the downloaded file: ") + std::strerror(errno));
    }
    if (got == 0) break;
    crypto_generichash_update(&state, block.data(), static_cast<unsigned long long>(got));
  }
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  // The Ed25519 signature is checked over the 64-byte digest, not over the file contents.
  if (crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data()) != 0) {
    return fail("the signature does not match the file");
  }
  return success();
}

Status verifyWhole(const MinisignPublicKey& key, const MinisignSignature& signature, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return fail(std::string("cannot read the downloaded file: ") + std::strerror(errno));
  auto size = static_cast<std::size_t>(info.st_size);
  const unsigned char* data = nullptr;
  void* mapped = MAP_FAILED;
  // An empty file is not mapped, so its signature is then checked over zero bytes with a null
  // pointer.
  if (size > 0) {
    mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) return fail(std::string("cannot map the downloaded file: ") + std::strerror(errno));
    data = static_cast<const unsigned char*>(mapped);
  }
  int verdict = crypto_sign_verify_detached(signature.signature.data(), data, size, key.key.data());
  // The mapping is released before the verdict becomes a result, on both outcomes.
  if (mapped != MAP_FAILED) ::munmap(mapped, size);
  if (verdict != 0) return fail("the signature does not match the file");
  return success();
}

}  // namespace

Outcome<MinisignPublicKey> MinisignPublicKey::parseKeyFile(std::string_view text) {
  // The size is checked before any splitting or decoding.
  if (text.size() > kMaxKeyText) return fail("the public key is too long");
  auto all = lines(text);
  // The file must have exactly two lines. One final line end is accepted, but a further blank line
  // makes three lines and fails.
  if (all.size() != 2 || !startsWith(all[0], kUntrustedPrefix)) {
    return fail("the public key is not a two-line minisign key file");
  }
  auto bytes = decodeBase64(all[1]);
  // The 42 bytes are a 2-byte algorithm marker, the 8-byte key id at offset 2 and the 32-byte key
  // at offset 10, matching the copies below.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return fail("the public key line is not a minisign Ed25519 key");
  }
  MinisignPublicKey key;
  std::memcpy(key.keyId.data(), bytes->data() + 2, key.keyId.size());
  std::memcpy(key.key.data(), bytes->data() + 10, key.key.size());
  return key;
}

Outcome<MinisignPublicKey> MinisignPublicKey::parseEncodedKeyFile(std::string_view base64) {
  if (base64.size() > kMaxKeyText) return fail("the public key is too long");
  auto decoded = decodeBase64(base64);
  if (!decoded) return fail("the public key is not base64 text");
  // The decoded bytes are parsed as key file text, so the same two-line rules apply.
  return parseKeyFile(std::string_view(reinterpret_cast<const char*>(decoded->data()), decoded->size()));
}

Outcome<MinisignSignature> MinisignSignature::parse(std::string_view textOrBase64) {
  if (textOrBase64.size() > kMaxSignatureText) return fail("the signature is too long");
  std::string text(textOrBase64);
  // Input that does not open with the untrusted comment prefix is taken to be the whole file in
  // base64.
  if (!startsWith(text, kUntrustedPrefix)) {
    auto decoded = decodeBase64(textOrBase64);
    if (!decoded) return fail("the signature is neither a minisign signature file nor base64 text");
    text.assign(decoded->begin(), decoded->end());
  }
  auto all = lines(text);
  // A trailing empty line is allowed; nothing else may follow the four lines.
  while (all.size() > 4 && all.back().empty()) all.pop_back();
  if (all.size() != 4 || !startsWith(all[0], kUntrustedPrefix) || !startsWith(all[2], kTrustedPrefix)) {
    return fail("the signature is not a four-line minisign signature file");
  }
  // The limit counts the prefix too, so a trusted comment keeps at most 1024 minus 17 characters
  // of its own text.
  if (all[0].size() > kMaxCommentLine || all[2].size() > kMaxCommentLine) {
    return fail("a signature comment is too long");
  }
  auto signatureBytes = decodeBase64(all[1]);
  // The 74 bytes are a 2-byte marker, the 8-byte key id and the 64-byte signature, copied from
  // offsets 2 and 10 below. Only the first marker byte is checked here; the second picks the form.
  if (!signatureBytes || signatureBytes->size() != 74 || (*signatureBytes)[0] != 'E') {
    return fail("the signature line is not a minisign Ed25519 signature");
  }
  MinisignSignature signature;
  char form = static_cast<char>((*signatureBytes)[1]);
  // 'D' selects the prehashed form and 'd' the whole-file form; prehashed stays false for 'd'.
  if (form == 'D') {
    signature.prehashed = true;
  } else if (form != 'd') {
    return fail("the signature uses an unknown algorithm");
  }
  std::memcpy(signature.keyId.data(), signatureBytes->data() + 2, signature.keyId.size());
  std::memcpy(signature.signature.data(), signatureBytes->data() + 10, signature.signature.size());
  // The prefix, including its trailing space, is dropped. The global signature covers only the
  // comment text after it.
  signature.trustedComment = std::string(all[2].substr(kTrustedPrefix.size()));
  auto global = decodeBase64(all[3]);
  // The last line must decode to exactly one 64-byte signature.
  if (!global || global->size() != 64) return fail("the trusted comment's signature line is malformed");
  std::memcpy(signature.globalSignature.data(), global->data(), signature.globalSignature.size());
  return signature;
}

Status verifyFileSignature(const MinisignPublicKey& key, const MinisignSignature& signature,
                           const std::string& path) {
  if (!initSodium()) return fail("the signature library could not start");
  // Key ids are compared first, so a mismatch is reported with both ids rather than as a bad
  // signature.
  if (signature.keyId != key.keyId) {
    return fail("the signature was made with another key (key id " + hexKeyId(signature.keyId) + ", expected " +
                hexKeyId(key.keyId) + ")");
  }
  // The global signature covers the 64 file-signature bytes followed by the trusted comment text.
  // Swapping either one makes this check fail.
  std::vector<unsigned char> signedComment(signature.signature.begin(), signature.signature.end());
  signedComment.insert(signedComment.end(), signature.trustedComment.begin(), signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), signedComment.data(), signedComment.size(),
                                  key.key.data()) != 0) {
    return fail("the trusted comment's signature does not verify");
  }
  // O_CLOEXEC keeps the descriptor out of any program this process starts later.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot open the downloaded file: ") + std::strerror(errno));
  // The descriptor is closed after either check, whether it succeeds or fails.
  Status verdict = signature.prehashed ? verifyPrehashed(key, signature, fd) : verifyWhole(key, signature, fd);
  ::close(fd);
  return verdict;
}

}  // namespace zentavo
