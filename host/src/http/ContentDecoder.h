#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/Outcome.h"

namespace zentavo {

// Decodes a compressed response body in steps of bounded output, so that a small compressed
// body cannot turn into an unbounded amount of memory: the caller feeds what the network gave
// and takes at most as much decoded output as it has room for, then feeds again only once the
// decoder has nothing left to give.
class ContentDecoder {
 public:
  // The codings asked for in Accept-Encoding; forCoding() decodes each of them.
  static constexpr const char* kAcceptedCodings = "gzip, deflate, br";

  virtual ~ContentDecoder() = default;

  // The decoder for the response's Content-Encoding (the field values joined by ", "): nothing
  // for no coding or "identity", a failure for a coding or a chain of codings it cannot decode.
  static Outcome<std::unique_ptr<ContentDecoder>> forCoding(std::string_view contentEncoding);

  void feed(std::string_view bytes);
  // Decodes at most `limit` bytes; a failure for a corrupt body. Data after the end of the
  // compressed stream is ignored.
  Outcome<std::string> take(std::size_t limit);
  // Whether what was fed may still give output without more input.
  bool hasPending() const { return !ended_ && !needsInput_ && (offset_ < input_.size() || outputWaiting_); }

 protected:
  struct Step {
    std::size_t consumed = 0;
    std::size_t produced = 0;
    bool ended = false;         // the compressed stream is complete
    bool outputWaiting = false;  // the decoder holds output that did not fit
  };
  virtual Outcome<Step> step(std::string_view input, char* out, std::size_t room) = 0;

 private:
  std::string input_;
  std::size_t offset_ = 0;
  bool ended_ = false;
  bool outputWaiting_ = false;
  bool needsInput_ = false;  // the last step could not go on with the input it had
};

}  // namespace zentavo
