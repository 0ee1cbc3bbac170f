/*
 * Decides which URLs may be handed to the desktop's handler and trims mailto: URLs first.
 * checkExternalUrl tests length, control characters and the allowed scheme prefixes;
 * withoutUnsafeMailFields rebuilds a mailto: query from kept fields only. externalUrlToOpen runs
 * the check, trims, then checks the trimmed form again.
 */
#include "core/ExternalUrl.h"

#include <array>
#include <cctype>

namespace zentavo {

namespace {

bool isWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Casting to unsigned char before tolower keeps bytes above 127 defined.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::string shown(std::string_view url) { return std::string(url.substr(0, 200)); }

}  // namespace

Status checkExternalUrl(std::string_view url) {
  if (url.size() > kMaxExternalUrl) {
    return fail("URL is too long to be opened (at most " + std::to_string(kMaxExternalUrl) + " bytes)");
  }
  for (char c : url) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return fail("URL contains a control character");
  }
  // The scheme is followed by at least one word character and then at least one more character.
  static constexpr std::array<std::string_view, 4> kPrefixes = {"mailto:", "tel:", "http://", "https://"};
  for (std::string_view prefix : kPrefixes) {
    // E.g. "tel:1" has length 5, one short of the prefix plus two, so it fails, while "tel:12"
    // passes; the scheme match is case-sensitive.
    if (startsWith(url, prefix) && url.size() >= prefix.size() + 2 && isWordCharacter(url[prefix.size()])) {
      return success();
    }
  }
  return fail("URL is not allowed to be opened: " + shown(url));
}

std::string withoutUnsafeMailFields(std::string_view url) {
  static constexpr std::string_view kScheme = "mailto:";
  if (!startsWith(url, kScheme)) return std::string(url);
  std::size_t query = url.find('?');
  if (query == std::string_view::npos) return std::string(url);
  // The fragment, if any, is not carried into the result.
  std::size_t fragment = url.find('#', query);
  std::string_view fields = url.substr(query + 1, fragment == std::string_view::npos ? std::string_view::npos
                                                                                      : fragment - query - 1);
  static constexpr std::array<std::string_view, 4> kKept = {"subject", "body", "cc", "bcc"};
  std::string out(url.substr(0, query));
  char separator = '?';
  std::size_t start = 0;
  // Splits on '&'; the <= bound also visits an empty last field, which matches no kept name.
  while (start <= fields.size()) {
    std::size_t end = fields.find('&', start);
    if (end == std::string_view::npos) end = fields.size();
    std::string_view field = fields.substr(start, end - start);
    // Names compare without case, so "Subject=x" is kept; a field without '=' uses its whole text
    // as the name.
    std::string_view name = field.substr(0, field.find('='));
    for (std::string_view kept : kKept) {
      if (equalsIgnoringCase(name, kept)) {
        out += separator;
        out += field;
        separator = '&';
        break;
      }
    }
    start = end + 1;
  }
  return out;
}

Outcome<std::string> externalUrlToOpen(std::string_view url) {
  Status allowed = checkExternalUrl(url);
  if (!allowed) return fail(allowed.error());
  // Dropping fields can leave too little to pass ("mailto:a?x=1" becomes "mailto:a").
  std::string kept = withoutUnsafeMailFields(url);
  Status stillAllowed = checkExternalUrl(kept);
  if (!stillAllowed) return fail(stillAllowed.error());
  return kept;
}

}  // namespace zentavo
