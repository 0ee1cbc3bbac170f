/*
 * Cuts pushed body pieces into chunks of at most kMaxChunkData bytes plus one marker byte. push
 * appends non-empty pieces and counts their bytes, and take drains them front to back, with
 * frontOffset_ marking where a partly read front piece resumes.
 */
#include "core/BodyQueue.h"

#include <algorithm>

namespace zentavo {

void BodyQueue::push(std::string bytes) {
  if (bytes.empty()) return;
  queued_ += bytes.size();
  pieces_.push_back(std::move(bytes));
}

std::optional<std::string> BodyQueue::take() {
  if (queued_ == 0) {
    // With nothing queued, take answers the lone end marker once after finish, and nothing
    // otherwise.
    if (!finished_ || endTaken_) return std::nullopt;
    endTaken_ = true;
    return std::string(1, kEndMarker);
  }
  std::string chunk;
  chunk.reserve(std::min(queued_, kMaxChunkData) + 1);
  while (!pieces_.empty() && chunk.size() < kMaxChunkData) {
    std::string& front = pieces_.front();
    std::size_t available = front.size() - frontOffset_;
    std::size_t count = std::min(available, kMaxChunkData - chunk.size());
    chunk.append(front, frontOffset_, count);
    frontOffset_ += count;
    if (frontOffset_ == front.size()) {
      pieces_.pop_front();
      frontOffset_ = 0;
    }
  }
  queued_ -= chunk.size();
  // The last bytes of a finished body carry the end with them: the page needs no further read.
  if (finished_ && queued_ == 0) {
    endTaken_ = true;
    chunk.push_back(kEndMarker);
  } else {
    chunk.push_back(kDataMarker);
  }
  return chunk;
}

}  // namespace zentavo
