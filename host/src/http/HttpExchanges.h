#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/BodyQueue.h"
#include "core/HandleTable.h"
#include "core/Outcome.h"
#include "http/HttpClient.h"

namespace zentavo {

struct ResponseHead {
  HttpHead head;
  std::uint64_t bodyId = 0;
};

// The page's view of HTTP transfers: request ids, body ids and BodyChunks. Lives on the main
// thread; transfer events arrive through HttpSink.
class HttpExchanges final : public HttpSink {
 public:
  static constexpr std::size_t kMaxOpenTransfers = 256;

  using HeadCallback = std::function<void(Outcome<ResponseHead>)>;
  using ChunkCallback = std::function<void(Outcome<std::string>)>;

  HttpExchanges() = default;
  explicit HttpExchanges(TransferControl& transfers) : transfers_(&transfers) {}
  void attach(TransferControl& transfers) { transfers_ = &transfers; }

  Outcome<std::uint64_t> fetch(HttpRequest request);
  void send(std::uint64_t requestId, HeadCallback done);
  void readBody(std::uint64_t bodyId, ChunkCallback done);
  void cancelBody(std::uint64_t bodyId);
  // Stops the transfer a request id was given for, at any stage: before httpSend, while httpSend
  // waits for the head, or while its body is read. Waiting calls fail; unknown ids are no error.
  void cancelRequest(std::uint64_t requestId);

  // The page reloaded or went away: every transfer stops and waiting calls fail.
  void releaseAll();

  std::size_t openTransfers() const { return states_.size(); }

  void onHead(std::uint64_t transfer, HttpHead head) override;
  void onData(std::uint64_t transfer, std::string bytes) override;
  void onDone(std::uint64_t transfer, std::optional<std::string> error) override;

 private:
  struct State {
    std::optional<HttpHead> head;
    BodyQueue body;
    std::optional<std::string> error;
    bool running = true;
    std::uint64_t requestId = 0;
    std::uint64_t bodyId = 0;
    HeadCallback pendingSend;
    ChunkCallback pendingRead;
  };

  void deliverHead(std::uint64_t transfer, State& state);
  void deliverChunk(std::uint64_t transfer, State& state);
  void drop(std::uint64_t transfer);

  TransferControl* transfers_ = nullptr;
  HandleTable handles_;
  std::unordered_map<std::uint64_t, State> states_;
};

bool isBodylessStatus(long status);

}  // namespace zentavo
