/*
 * Splits one raw response-head line into a status line, a field, the closing blank line or an
 * ignored line, trimming blanks and line breaks from each part.
 */
#include "http/ResponseHead.h"

namespace zentavo {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Gives 0 for anything but one to three decimal digits: "200" gives 200, while "2000" and "20x"
// give 0.
long statusCode(std::string_view digits) {
  if (digits.empty() || digits.size() > 3) return 0;
  long code = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

}  // namespace

std::string trimmed(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && isBlank(text[start])) ++start;
  while (end > start && isBlank(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

HeadLine parseHeadLine(std::string_view line) {
  HeadLine out;
  if (line.substr(0, 5) == "HTTP/") {
    out.kind = HeadLine::Kind::StatusLine;
    std::size_t firstSpace = line.find(' ');
    if (firstSpace != std::string_view::npos) {
      std::size_t secondSpace = line.find(' ', firstSpace + 1);
      // "HTTP/1.1 404 Not Found\r\n" yields 404 and "Not Found". "HTTP/2 200\r\n" has no second
      // space, so the code runs to the end of the line and is then trimmed.
      std::string_view code = line.substr(
          firstSpace + 1, secondSpace == std::string_view::npos ? std::string_view::npos : secondSpace - firstSpace - 1);
      out.status = statusCode(trimmed(code));
      if (secondSpace != std::string_view::npos) out.reason = trimmed(line.substr(secondSpace + 1));
    }
    return out;
  }
  if (trimmed(line).empty()) {
    out.kind = HeadLine::Kind::End;
    return out;
  }
  // Only the first colon splits, so "Host: a:80" keeps "a:80" as its value; a line starting with a
  // colon stays Ignored.
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    out.kind = HeadLine::Kind::Field;
    out.name = trimmed(line.substr(0, colon));
    out.value = trimmed(line.substr(colon + 1));
  }
  return out;
}

}  // namespace zentavo
