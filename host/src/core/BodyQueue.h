#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zentavo {

// Response body pieces waiting to be read by the page, framed as BodyChunks: the data followed
// by the marker byte 0 while more may follow, or by the marker byte 1 when they are the body's
// last (the single byte 1 when the body ended after a chunk already taken).
class BodyQueue {
 public:
  static constexpr std::size_t kMaxChunkData = 1 << 20;
  static constexpr char kDataMarker = 0;
  static constexpr char kEndMarker = 1;

  void push(std::string bytes);
  void finish() { finished_ = true; }

  bool finished() const { return finished_; }
  std::size_t queuedBytes() const { return queued_; }

  // The next chunk, or nothing when no data is queued and the body has not ended. After the end
  // chunk has been taken, `ended()` is true.
  std::optional<std::string> take();
  bool ended() const { return endTaken_; }

 private:
  std::deque<std::string> pieces_;
  std::size_t frontOffset_ = 0;
  std::size_t queued_ = 0;
  bool finished_ = false;
  bool endTaken_ = false;
};

}  // namespace zentavo
