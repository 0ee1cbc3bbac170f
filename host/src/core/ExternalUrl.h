#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/Outcome.h"

namespace zentavo {

// The longest URL handed to the desktop's handler.
inline constexpr std::size_t kMaxExternalUrl = 64 * 1024;

// External opening accepts what the pattern ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ accepts,
// checked by a plain scan (no recursive matcher), at most kMaxExternalUrl bytes and no control
// characters.
[[nodiscard]] Status checkExternalUrl(std::string_view url);

// A mailto: URL with only the subject, body, cc and bcc fields kept (a mail program may take
// others, such as "attach", as an order to attach a local file). Other URLs are returned as they
// are.
[[nodiscard]] std::string withoutUnsafeMailFields(std::string_view url);

// Checks the URL and answers the form that may be opened.
[[nodiscard]] Outcome<std::string> externalUrlToOpen(std::string_view url);

}  // namespace zentavo
