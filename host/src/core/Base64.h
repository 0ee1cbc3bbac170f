#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentavo {

std::string base64Encode(std::string_view bytes);
// Strict: rejects characters outside the alphabet and bad padding.
std::optional<std::string> base64Decode(std::string_view text);
// The same, decoded straight into a byte vector (no copy for large binary arguments).
std::optional<std::vector<std::uint8_t>> base64DecodeBytes(std::string_view text);

}  // namespace zentavo
