/*
 * Connects page-facing request and body ids to client transfers, keeping one State per transfer.
 * fetch starts a transfer and returns a request id; send waits for the response head and hands out
 * a body id; readBody waits for the next chunk. The sink callbacks store what arrives and then
 * retry deliverHead or deliverChunk, so a result reaches the page whichever comes first, the
 * callback or the data. drop ends everything for a transfer.
 */
#include "http/HttpExchanges.h"

#include <vector>

namespace zentavo {

// Responses with these statuses get no body id, and their transfer is released once the head is
// delivered.
bool isBodylessStatus(long status) {
  return status == 101 || status == 103 || status == 204 || status == 205 || status == 304;
}

// Fails before starting anything when no client is set or kMaxOpenTransfers states are open; the
// page sees only the request id.
Outcome<std::uint64_t> HttpExchanges::fetch(HttpRequest request) {
  if (transfers_ == nullptr) return fail("the HTTP client is not running");
  if (states_.size() >= kMaxOpenTransfers) return fail("too many open requests");
  std::uint64_t transfer = transfers_->start(std::move(request));
  std::uint64_t requestId = handles_.addRequest(transfer);
  states_.emplace(transfer, State{}).first->second.requestId = requestId;
  return requestId;
}

void HttpExchanges::send(std::uint64_t requestId, HeadCallback done) {
  // takeRequest removes the id, so a second send for the same request fails as unknown.
  auto transfer = handles_.takeRequest(requestId);
  if (!transfer) {
    done(fail("unknown request id " + std::to_string(requestId)));
    return;
  }
  State& state = states_.at(*transfer);
  state.pendingSend = std::move(done);
  deliverHead(*transfer, state);
}

void HttpExchanges::readBody(std::uint64_t bodyId, ChunkCallback done) {
  auto transfer = handles_.body(bodyId);
  if (!transfer) {
    done(fail("unknown body id " + std::to_string(bodyId)));
    return;
  }
  State& state = states_.at(*transfer);
  // Only one read may wait per body; a second is refused rather than queued.
  if (state.pendingRead) {
    done(fail("a read of this body is already waiting"));
    return;
  }
  state.pendingRead = std::move(done);
  deliverChunk(*transfer, state);
}

void HttpExchanges::cancelBody(std::uint64_t bodyId) {
  auto transfer = handles_.body(bodyId);
  if (!transfer) return;
  State& state = states_.at(*transfer);
  if (state.pendingRead) {
    auto waiting = std::move(state.pendingRead);
    waiting(fail("the body was cancelled"));
  }
  drop(*transfer);
}

void HttpExchanges::cancelRequest(std::uint64_t requestId) {
  // An unsent request is dropped at once; a sent one is found by scanning states, and its waiting
  // callbacks are moved out before drop erases the State that holds them.
  if (auto unsent = handles_.takeRequest(requestId)) {
    drop(*unsent);
    return;
  }
  for (auto& [transfer, state] : states_) {
    if (state.requestId != requestId) continue;
    auto send = std::move(state.pendingSend);
    auto read = std::move(state.pendingRead);
    drop(transfer);  // invalidates `state`
    if (send) send(fail("the request was cancelled"));
    if (read) read(fail("the request was cancelled"));
    return;
  }
}

void HttpExchanges::releaseAll() {
  handles_.clear();
  // Ids are copied first because drop erases from states_, which a live loop over it could not
  // survive.
  std::vector<std::uint64_t> transfers;
  transfers.reserve(states_.size());
  for (const auto& [transfer, state] : states_) transfers.push_back(transfer);
  for (auto transfer : transfers) {
    auto found = states_.find(transfer);
    if (found == states_.end()) continue;
    State& state = found->second;
    auto send = std::move(state.pendingSend);
    auto read = std::move(state.pendingRead);
    drop(transfer);
    if (send) send(fail("the page was reloaded"));
    if (read) read(fail("the page was reloaded"));
  }
}

void HttpExchanges::onHead(std::uint64_t transfer, HttpHead head) {
  auto found = states_.find(transfer);
  if (found == states_.end()) return;
  found->second.head = std::move(head);
  deliverHead(transfer, found->second);
}

void HttpExchanges::onData(std::uint64_t transfer, std::string bytes) {
  auto found = states_.find(transfer);
  if (found == states_.end()) return;
  found->second.body.push(std::move(bytes));
  deliverChunk(transfer, found->second);
}

void HttpExchanges::onDone(std::uint64_t transfer, std::optional<std::string> error) {
  auto found = states_.find(transfer);
  if (found == states_.end()) return;
  State& state = found->second;
  state.running = false;
  // A failed transfer's body is left unfinished so the error is reported once the queued bytes are
  // read.
  if (error) {
    state.error = std::move(error);
  } else {
    state.body.finish();
  }
  // Without a head, or with a send waiting, the head path answers; otherwise a waiting read is
  // served.
  if (!state.head || state.pendingSend) {
    deliverHead(transfer, state);
    return;
  }
  deliverChunk(transfer, state);
}

void HttpExchanges::deliverHead(std::uint64_t transfer, State& state) {
  if (!state.pendingSend) return;
  if (!state.head) {
    // A missing head with an error fails the send and drops the transfer.
    if (!state.error) return;  // still waiting for the response
    auto done = std::move(state.pendingSend);
    std::string error = *state.error;
    drop(transfer);
    done(fail(error));
    return;
  }
  auto done = std::move(state.pendingSend);
  ResponseHead response{*state.head, 0};
  if (isBodylessStatus(state.head->status)) {
    // The page reads no body for these statuses: release the transfer now.
    drop(transfer);
  } else {
    // The body id is what lets readBody and cancelBody find this transfer.
    state.bodyId = handles_.addBody(transfer);
    response.bodyId = state.bodyId;
  }
  done(std::move(response));
}

void HttpExchanges::deliverChunk(std::uint64_t transfer, State& state) {
  if (!state.pendingRead) return;
  // An error is reported only after every queued byte was read, so data that arrived before the
  // failure still reaches the page.
  if (state.body.queuedBytes() == 0 && state.error) {
    auto done = std::move(state.pendingRead);
    std::string error = *state.error;
    drop(transfer);
    done(fail(error));
    return;
  }
  auto chunk = state.body.take();
  if (!chunk) return;  // wait for more data
  auto done = std::move(state.pendingRead);
  // The last chunk releases the transfer; otherwise a still-running transfer is told what was read
  // so it can resume.
  if (state.body.ended()) {
    drop(transfer);
  } else if (state.running) {
    transfers_->consumed(transfer, chunk->size() - 1);
  }
  done(std::move(*chunk));
}

void HttpExchanges::drop(std::uint64_t transfer) {
  auto found = states_.find(transfer);
  if (found == states_.end()) return;
  // The body handle is released and a running transfer cancelled before the state is erased; any
  // State reference is invalid afterwards.
  if (found->second.bodyId != 0) handles_.releaseBody(found->second.bodyId);
  if (found->second.running) transfers_->cancel(transfer);
  states_.erase(found);
}

}  // namespace zentavo
