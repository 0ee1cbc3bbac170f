#pragma once

#include <exception>
#include <string>

namespace zentavo {

// Runs `body` where an exception must not unwind any further (a C callback of GLib, WebKit or
// libcurl, or a thread's outermost frame). A thrown exception is handed to `onError` as a text.
template <class Body, class OnError>
void runGuarded(Body&& body, OnError&& onError) noexcept {
  std::string text;
  try {
    body();
    return;
  } catch (const std::exception& error) {
    try {
      text = error.what();
    } catch (...) {
    }
  } catch (...) {
    text = "unknown error";
  }
  try {
    onError(text.empty() ? std::string("unknown error") : text);
  } catch (...) {
  }
}

}  // namespace zentavo
