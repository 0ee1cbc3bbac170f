#pragma once

#include <string>
#include <string_view>

namespace zentavo {

// A URL as it may appear in an error text: without the user name and password of its authority
// ("https://user:secret@host/" becomes "https://host/") and cut to 200 bytes.
std::string urlForMessages(std::string_view url);

}  // namespace zentavo
