/*
 * Standard base64 with '=' padding. Encoding packs each three bytes into a 24-bit value and emits
 * four 6-bit alphabet indices, padding a final one or two bytes. Decoding uses one template for
 * both the string and the byte-vector results, so the two always agree on what they accept.
 */
#include "core/Base64.h"

#include <array>

namespace zentavo {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes reserve (6/3)*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
             static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One leftover byte gives two characters and "==", two give three characters and "=".
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

namespace {

template <class Container>
std::optional<Container> decodeInto(std::string_view text) {
  // Built once; every byte outside the alphabet, '=' included, maps to -1.
  static const std::array<int, 256> kValues = [] {
    std::array<int, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
  }();
  // Empty text passes this check and decodes to an empty result.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // "QQ==" gives padding 2 and "QUI=" gives padding 1.
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  Container out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    unsigned n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      int v;
      // '=' is accepted only in the padding positions of the last group and adds zero bits;
      // anywhere else it maps to -1 and the text is rejected.
      if (c == '=' && last && k >= 4 - padding) {
        v = 0;
      } else {
        v = kValues[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
      }
      n = (n << 6) | static_cast<unsigned>(v);
    }
    using Byte = typename Container::value_type;
    out.push_back(static_cast<Byte>((n >> 16) & 0xff));
    // A last group with two pads yields one byte, with one pad two bytes: "QQ==" decodes to a
    // single byte.
    if (!last || padding < 2) out.push_back(static_cast<Byte>((n >> 8) & 0xff));
    if (!last || padding < 1) out.push_back(static_cast<Byte>(n & 0xff));
  }
  return out;
}

}  // namespace

std::optional<std::string> base64Decode(std::string_view text) { return decodeInto<std::string>(text); }

std::optional<std::vector<std::uint8_t>> base64DecodeBytes(std::string_view text) {
  return decodeInto<std::vector<std::uint8_t>>(text);
}

}  // namespace zentavo
