#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zentavo {

// The most a response head may hold before the transfer is stopped.
inline constexpr std::size_t kMaxHeadFields = 1000;
inline constexpr std::size_t kMaxHeadBytes = 1024 * 1024;

// One line of a response head as libcurl hands it over (with its line break).
struct HeadLine {
  enum class Kind {
    StatusLine,  // "HTTP/1.1 200 OK": a response begins
    Field,       // "Name: value"
    End,         // the empty line after the fields
    Ignored,     // anything else (a line without a colon)
  };
  Kind kind = Kind::Ignored;
  long status = 0;     // StatusLine: the code, 0 when it is not a number of at most three digits
  std::string reason;  // StatusLine: the reason phrase
  std::string name;    // Field
  std::string value;   // Field
};

HeadLine parseHeadLine(std::string_view line);

// Without leading and trailing spaces, tabs and line breaks.
std::string trimmed(std::string_view text);

}  // namespace zentavo
