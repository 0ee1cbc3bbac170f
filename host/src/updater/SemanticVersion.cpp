/*
 * Parses "MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]" texts and orders them. parse strips the build
 * metadata at the first '+', then the pre-release identifiers at the first '-' of what remains,
 * and then requires exactly three numeric core parts. compareVersions compares the core numbers
 * first, then the pre-release identifiers, and never the build.
 */
#include "updater/SemanticVersion.h"

#include <algorithm>
#include <limits>

namespace zentavo {

namespace {

constexpr std::size_t kMaxVersionText = 256;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool isNumeric(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// A numeric part without leading zeros that fits 64 bits.
bool readNumber(std::string_view text, std::uint64_t& out) {
  // Rejects empty text, non-digits and leading zeros such as "01", while "0" passes.
  if (!isNumeric(text) || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t value = 0;
  for (char c : text) {
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Stops before the value would pass the 64-bit maximum, so "18446744073709551616" is rejected
    // rather than wrapping around.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    // Empty text or adjacent separators give empty parts: "1..2" gives "1", "" and "2". The
    // callers reject empty parts.
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool validIdentifiers(const std::vector<std::string_view>& identifiers, bool numericMayHaveLeadingZero) {
  for (auto identifier : identifiers) {
    if (identifier.empty()) return false;
    for (char c : identifier) {
      if (!isIdentifierChar(c)) return false;
    }
    // Pre-release numbers may not start with a zero, as in "01", while build identifiers may. Any
    // identifier may mix digits with letters or '-'.
    if (!numericMayHaveLeadingZero && isNumeric(identifier) && identifier.size() > 1 && identifier[0] == '0')
      return false;
  }
  return true;
}

int compareIdentifiers(const std::string& a, const std::string& b) {
  bool aNumeric = isNumeric(a);
  bool bNumeric = isNumeric(b);
  if (aNumeric && bNumeric) {
    // Without leading zeros a longer number is larger; this also avoids overflow.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Numbers of equal length compare digit by digit. So "2" < "11" by length, and "12" < "19" by
    // text.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  // A numeric identifier sorts before an alphanumeric one. Two alphanumeric ones compare by byte
  // order, so "alpha" < "beta".
  if (aNumeric != bNumeric) return aNumeric ? -1 : 1;
  int order = a.compare(b);
  return order < 0 ? -1 : (order == 0 ? 0 : 1);
}

}  // namespace

Outcome<SemanticVersion> SemanticVersion::parse(std::string_view text) {
  const std::string malformed = "not a semantic version: \"" + std::string(text.substr(0, 64)) + "\"";
  if (text.empty() || text.size() > kMaxVersionText) return fail(malformed);
  SemanticVersion version;

  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    // A '-' after the '+' stays in the build part: "1.0.0+a-b" has build "a-b" and no pre-release.
    std::string_view build = text.substr(plus + 1);
    if (!validIdentifiers(split(build, '.'), true)) return fail(malformed);
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto identifiers = split(text.substr(dash + 1), '.');
    if (!validIdentifiers(identifiers, false)) return fail(malformed);
    for (auto identifier : identifiers) version.prerelease.emplace_back(identifier);
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3 || !readNumber(core[0], version.major) || !readNumber(core[1], version.minor) ||
      !readNumber(core[2], version.patch)) {
    return fail(malformed);
  }
  return version;
}

int compareVersions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major < b.major ? -1 : 1;
  if (a.minor != b.minor) return a.minor < b.minor ? -1 : 1;
  if (a.patch != b.patch) return a.patch < b.patch ? -1 : 1;
  // A version without a pre-release sorts after one with, so 1.0.0-rc.1 < 1.0.0.
  if (a.prerelease.empty() || b.prerelease.empty()) {
    if (a.prerelease.empty() == b.prerelease.empty()) return 0;
    return a.prerelease.empty() ? 1 : -1;
  }
  std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
  for (std::size_t i = 0; i < common; ++i) {
    int order = compareIdentifiers(a.prerelease[i], b.prerelease[i]);
    if (order != 0) return order;
  }
  if (a.prerelease.size() == b.prerelease.size()) return 0;
  // When the shared identifiers are equal, the longer list is larger: 1.0.0-alpha < 1.0.0-alpha.1.
  return a.prerelease.size() < b.prerelease.size() ? -1 : 1;
}

}  // namespace zentavo
