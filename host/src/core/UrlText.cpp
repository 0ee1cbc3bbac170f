#include "core/UrlText.h"

namespace zentavo {

std::string urlForMessages(std::string_view url) {
  std::string out(url);
  std::size_t scheme = out.find("://");
  if (scheme == std::string::npos) {
    if (out.size() > 200) out.resize(200);
    return out;
  }
  std::size_t authority = scheme + 3;
  std::size_t authorityEnd = out.find_first_of("/?#", authority);
  if (authorityEnd == std::string::npos) authorityEnd = out.size();
  // The user information ends at the last "@" of the authority.
  std::size_t at = out.rfind('@', authorityEnd - 1);
  if (at != std::string::npos && at >= authority && at < authorityEnd) out.erase(authority, at + 1 - authority);
  if (out.size() > 200) out.resize(200);
  return out;
}

}  // namespace zentavo
