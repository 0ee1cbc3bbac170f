// Body pieces of any sizes framed into BodyChunks, and base64 in both directions: the chunks
// carry exactly the pushed bytes, each at most 1 MiB, and end with the single end marker.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Base64.h"
#include "core/BodyQueue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto decoded = zentavo::base64Decode(text);
  auto decodedBytes = zentavo::base64DecodeBytes(text);
  if (decoded.has_value() != decodedBytes.has_value()) __builtin_trap();
  if (decoded) {
    // Whatever decodes has the length its text implies and survives another round trip.
    if (text.size() / 4 * 3 < decoded->size() || text.size() / 4 * 3 > decoded->size() + 2) __builtin_trap();
    if (std::string_view(reinterpret_cast<const char*>(decodedBytes->data()), decodedBytes->size()) != *decoded) {
      __builtin_trap();
    }
    auto again = zentavo::base64Decode(zentavo::base64Encode(*decoded));
    if (!again || *again != *decoded) __builtin_trap();
  }
  auto again = zentavo::base64Decode(zentavo::base64Encode(text));
  if (!again || *again != text) __builtin_trap();

  // Each input byte is a command: push a piece (its size scaled up so that pieces cross the chunk
  // limit; each piece filled with its own number, so that lost or reordered bytes show), take a
  // chunk, or finish.
  zentavo::BodyQueue queue;
  std::string pushed;
  std::string delivered;
  unsigned pieces = 0;
  bool ended = false;
  auto takeOne = [&] {
    auto chunk = queue.take();
    if (!chunk) return;
    if (chunk->empty() || chunk->size() > zentavo::BodyQueue::kMaxChunkData + 1) __builtin_trap();
    if (ended) __builtin_trap();
    delivered.append(*chunk, 0, chunk->size() - 1);
    if (chunk->back() == zentavo::BodyQueue::kEndMarker) {
      if (!queue.finished() || queue.queuedBytes() != 0) __builtin_trap();
      ended = true;
    }
  };
  for (std::size_t i = 0; i < size && !queue.finished(); ++i) {
    std::uint8_t command = data[i];
    if (command < 160 && pushed.size() < 1536 * 1024) {
      std::size_t length = static_cast<std::size_t>(command) * 4099;
      std::string piece(length, static_cast<char>(++pieces));
      pushed += piece;
      queue.push(std::move(piece));
    } else if (command < 250) {
      takeOne();
    } else {
      queue.finish();
    }
  }
  queue.finish();
  while (!ended) takeOne();
  if (delivered != pushed || queue.take()) __builtin_trap();
  return 0;
}
