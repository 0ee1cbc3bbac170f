/*
 * Tests the request lifecycle of HttpExchanges against a fake TransferControl that hands out
 * transfer numbers and records the requests started, the transfers cancelled and the bytes
 * reported as consumed. Each test gets a request id from fetch, feeds transfer events (onHead,
 * onData, onDone) by transfer number, and calls send and readBody with callbacks whose answers
 * land in shared slots, so an answer that comes later can still be checked. The tests fix when
 * request ids and body ids stay valid, that each body chunk ends with a '\0' byte when more may
 * follow or '\1' at the end, when transfers are cancelled or resumed, and the cap on open
 * transfers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "http/HttpExchanges.h"

namespace zentavo {
namespace {

// Numbers count up from 100, so the transfer created by the latest start is always next - 1, which
// the tests use to address events to it.
struct FakeTransfers final : TransferControl {
  std::uint64_t next = 100;
  std::vector<HttpRequest> started;
  std::set<std::uint64_t> cancelled;
  // Sum over all consumed calls; the transfer argument is ignored, so this only checks totals.
  std::size_t consumedBytes = 0;
  std::uint64_t start(HttpRequest request) override {
    started.push_back(std::move(request));
    return next++;
  }
  void consumed(std::uint64_t, std::size_t bytes) override { consumedBytes += bytes; }
  void cancel(std::uint64_t transfer) override { cancelled.insert(transfer); }
};

// The answer of one call; stays valid when the call is answered after the helper returned.
template <class T>
struct Answer {
  // The slot is shared with every callback copy, so an answer delivered after the Answer was
  // returned by value still reaches the test.
  std::shared_ptr<std::optional<Outcome<T>>> slot = std::make_shared<std::optional<Outcome<T>>>();
  bool has_value() const { return slot->has_value(); }
  explicit operator bool() const { return has_value(); }
  // Only valid once an answer has arrived, since std::optional::value throws
  // std::bad_optional_access when the slot is empty.
  Outcome<T>* operator->() const { return &slot->value(); }
  auto callback() const {
    return [slot = slot](Outcome<T> result) { slot->emplace(std::move(result)); };
  }
};

HttpHead headOf(long status) { return HttpHead{status, "Reason", "http://h/final", {{"Content-Type", "text/plain"}}}; }

// Drives HttpExchanges the way the page and the worker do, recording what the page receives.
class HttpLifecycle : public ::testing::Test {
 protected:
  FakeTransfers transfers;
  HttpExchanges http{transfers};

  // The new request's transfer is transfers.next - 1 right after this returns.
  std::uint64_t fetch() {
    auto id = http.fetch(HttpRequest{"GET", "http://h/", {}, std::nullopt});
    EXPECT_TRUE(id.ok());
    return id.value();
  }
  Answer<ResponseHead> send(std::uint64_t rid) {
    Answer<ResponseHead> out;
    http.send(rid, out.callback());
    return out;
  }
  Answer<std::string> read(std::uint64_t bodyId) {
    Answer<std::string> out;
    http.readBody(bodyId, out.callback());
    return out;
  }
  // Fetch, head arrives, send: answers the body id.
  std::uint64_t openBody(long status = 200) {
    std::uint64_t rid = fetch();
    // The head is delivered before send, so send is answered at once and can be checked
    // immediately.
    http.onHead(transfers.next - 1, headOf(status));
    auto head = send(rid);
    EXPECT_TRUE(head && head->ok());
    return head->value().bodyId;
  }
};

// send takes the request id even while it waits, so a second send fails at once; after the end,
// the body id is unknown as well.
TEST_F(HttpLifecycle, RequestIdLivesUntilSendAndBodyIdUntilTheEndMarker) {
  std::uint64_t rid = fetch();
  std::uint64_t transfer = transfers.next - 1;

  auto head = send(rid);
  EXPECT_FALSE(head.has_value()) << "send waits for the response head";
  EXPECT_FALSE(send(rid)->ok()) << "the request id is gone after httpSend";

  http.onHead(transfer, headOf(201));
  ASSERT_TRUE(head && head->ok());
  EXPECT_EQ(head->value().head.status, 201);
  EXPECT_EQ(head->value().head.url, "http://h/final");
  std::uint64_t body = head->value().bodyId;
  EXPECT_NE(body, rid);

  http.onData(transfer, "hello");
  http.onDone(transfer, std::nullopt);
  // The end was seen before the read, so a single read returns the five data bytes plus the '\1'
  // marker: six bytes.
  EXPECT_EQ(read(body)->value(), std::string("hello\1", 6));
  auto gone = read(body);
  ASSERT_FALSE(gone->ok());
  EXPECT_EQ(gone->error(), "unknown body id " + std::to_string(body));
  EXPECT_FALSE(transfers.cancelled.contains(transfer)) << "a finished transfer needs no cancel";
  EXPECT_EQ(http.openTransfers(), 0u);
}

TEST_F(HttpLifecycle, SendWaitingForTheHeadIsAnsweredWhenItArrives) {
  std::uint64_t rid = fetch();
  auto head = send(rid);
  EXPECT_FALSE(head.has_value());
  http.onHead(transfers.next - 1, headOf(404));
  ASSERT_TRUE(head && head->ok());
  EXPECT_EQ(head->value().head.status, 404);
  EXPECT_GT(head->value().bodyId, 0u);
}

// A finished body's last bytes come with the end marker, so a reply read after it arrived whole
// takes one read; a body that ended after its last bytes were taken ends with the marker alone.
TEST_F(HttpLifecycle, TheLastBytesOfAFinishedBodyCarryTheEndMarker) {
  std::uint64_t body = openBody();
  std::uint64_t transfer = transfers.next - 1;
  // Exactly kMaxChunkData bytes, delivered in two onData calls to show that the pieces are joined
  // into one chunk.
  std::string full(BodyQueue::kMaxChunkData, 'a');
  http.onData(transfer, full.substr(0, 1000));
  http.onData(transfer, full.substr(1000));
  http.onDone(transfer, std::nullopt);

  auto only = read(body);
  ASSERT_TRUE(only->ok());
  // The whole cap of data plus one marker byte fits a single finished chunk.
  EXPECT_EQ(only->value().size(), BodyQueue::kMaxChunkData + 1);
  EXPECT_EQ(only->value().back(), '\1');
  EXPECT_EQ(only->value().substr(0, full.size()), full);
  EXPECT_FALSE(read(body)->ok()) << "the body id is gone after its end";
  EXPECT_EQ(transfers.consumedBytes, 0u) << "a finished transfer is not resumed";

  std::uint64_t larger = openBody();
  transfer = transfers.next - 1;
  // kMaxChunkData + 4 bytes: the first read takes the capped part ending in '\0', and the second
  // takes "tail" ending in '\1'.
  http.onData(transfer, full + "tail");
  http.onDone(transfer, std::nullopt);
  auto first = read(larger);
  ASSERT_TRUE(first->ok());
  EXPECT_EQ(first->value(), full + '\0');
  EXPECT_EQ(read(larger)->value(), std::string("tail\1", 5));

  std::uint64_t later = openBody();
  transfer = transfers.next - 1;
  http.onData(transfer, "all");
  // The read comes before onDone, so it ends in '\0' and the end later arrives as a lone '\1'.
  EXPECT_EQ(read(later)->value(), std::string("all\0", 4));
  http.onDone(transfer, std::nullopt);
  EXPECT_EQ(read(later)->value(), std::string(1, '\1'));
}

TEST_F(HttpLifecycle, LargeBodiesComeInBoundedChunksAndReadingResumesTheTransfer) {
  std::uint64_t body = openBody();
  std::uint64_t transfer = transfers.next - 1;
  std::string total;
  // Five blocks of 700 KiB, 3,584,000 bytes in all, are queued with no read in between; four
  // bounded reads must drain them.
  for (int i = 0; i < 5; ++i) http.onData(transfer, std::string(700 * 1024, static_cast<char>('a' + i)));
  std::string received;
  for (int i = 0; i < 4; ++i) {
    auto chunk = read(body);
    ASSERT_TRUE(chunk && chunk->ok());
    ASSERT_LE(chunk->value().size(), BodyQueue::kMaxChunkData + 1);
    ASSERT_EQ(chunk->value().back(), '\0');
    received += chunk->value().substr(0, chunk->value().size() - 1);
  }
  EXPECT_EQ(received.size(), 5u * 700 * 1024);
  // Every byte handed out through reads is reported back through consumed, which lets the transfer
  // go on.
  EXPECT_EQ(transfers.consumedBytes, received.size());

  // Nothing queued: the read waits and is answered by the next data.
  auto waiting = read(body);
  EXPECT_FALSE(waiting.has_value());
  auto second = read(body);
  // Only one read may wait per body; another read is answered with an error at once instead of
  // queueing.
  ASSERT_TRUE(second.has_value()) << "a second read while one waits is refused at once";
  EXPECT_FALSE(second->ok());
  http.onData(transfer, "more");
  ASSERT_TRUE(waiting.has_value());
  EXPECT_EQ(waiting->value(), std::string("more\0", 5));
}

TEST_F(HttpLifecycle, StatusesWithoutBodyReleaseTheTransferAtOnce) {
  // 101, 103, 204, 205 and 304 must give bodyId 0 and a cancelled transfer; only 200 and 206 keep
  // theirs, so two transfers stay open.
  for (long status : {101L, 103L, 204L, 205L, 304L, 200L, 206L}) {
    std::uint64_t rid = fetch();
    std::uint64_t transfer = transfers.next - 1;
    http.onHead(transfer, headOf(status));
    auto head = send(rid);
    ASSERT_TRUE(head && head->ok());
    bool bodyless = status != 200 && status != 206;
    EXPECT_EQ(head->value().bodyId == 0, bodyless) << status;
    EXPECT_EQ(transfers.cancelled.contains(transfer), bodyless) << status;
  }
  EXPECT_EQ(http.openTransfers(), 2u);
}

TEST_F(HttpLifecycle, FailuresFailOnlyTheirOwnCallAndReleaseTheHandles) {
  // Before the head: httpSend fails with the transfer's text.
  std::uint64_t rid = fetch();
  // The transfer fails before any head, and its error text is what the later send reports.
  http.onDone(transfers.next - 1, "Could not resolve host: nohost.invalid");
  auto head = send(rid);
  ASSERT_TRUE(head && !head->ok());
  EXPECT_EQ(head->error(), "Could not resolve host: nohost.invalid");

  // Mid-body: data already received comes first, then the failure.
  std::uint64_t body = openBody();
  std::uint64_t transfer = transfers.next - 1;
  http.onData(transfer, "partial");
  http.onDone(transfer, "Recv failure: Connection reset by peer");
  // Data received before the failure is read first, ending in '\0'; the next read gives the error,
  // and the one after finds the id gone.
  EXPECT_EQ(read(body)->value(), std::string("partial\0", 8));
  auto failed = read(body);
  ASSERT_FALSE(failed->ok());
  EXPECT_EQ(failed->error(), "Recv failure: Connection reset by peer");
  EXPECT_FALSE(read(body)->ok());

  // A failure of one request leaves another one untouched.
  std::uint64_t other = openBody();
  http.onData(transfers.next - 1, "ok");
  EXPECT_TRUE(read(other)->ok());
  // Only the other request's transfer remains; the two failed ones were released.
  EXPECT_EQ(http.openTransfers(), 1u);
}

TEST_F(HttpLifecycle, CancelAndPageReloadReleaseEverything) {
  std::uint64_t body = openBody();
  std::uint64_t cancelledTransfer = transfers.next - 1;
  auto waitingRead = read(body);
  EXPECT_FALSE(waitingRead.has_value());
  // Cancelling a body answers its waiting read with an error and cancels its transfer.
  http.cancelBody(body);
  ASSERT_TRUE(waitingRead.has_value());
  EXPECT_FALSE(waitingRead->ok());
  EXPECT_TRUE(transfers.cancelled.contains(cancelledTransfer));
  EXPECT_FALSE(read(body)->ok());
  http.cancelBody(body);  // again: harmless

  std::uint64_t rid = fetch();
  auto waitingSend = send(rid);
  std::uint64_t unsent = fetch();
  std::uint64_t reading = openBody();
  auto pending = read(reading);

  http.releaseAll();
  ASSERT_TRUE(waitingSend && pending);
  EXPECT_EQ(waitingSend->error(), "the page was reloaded");
  EXPECT_EQ(pending->error(), "the page was reloaded");
  EXPECT_EQ(http.openTransfers(), 0u);
  // The transfer cancelled earlier plus the three open at releaseAll: the waiting send, the unsent
  // request and the one being read.
  EXPECT_EQ(transfers.cancelled.size(), 4u);
  EXPECT_FALSE(send(unsent)->ok());
  // Late events of released transfers are ignored.
  http.onData(cancelledTransfer, "late");
  http.onDone(cancelledTransfer, std::nullopt);
  EXPECT_EQ(http.openTransfers(), 0u);
}

// A request cancelled by its request id frees its slot and its ids whatever stage it reached.
TEST_F(HttpLifecycle, CancellingARequestReleasesItAtEveryStage) {
  std::uint64_t unsent = fetch();
  std::uint64_t unsentTransfer = transfers.next - 1;
  http.cancelRequest(unsent);
  EXPECT_TRUE(transfers.cancelled.contains(unsentTransfer));
  EXPECT_FALSE(send(unsent)->ok());

  std::uint64_t waiting = fetch();
  std::uint64_t waitingTransfer = transfers.next - 1;
  auto waitingSend = send(waiting);
  http.cancelRequest(waiting);
  ASSERT_TRUE(waitingSend.has_value());
  EXPECT_EQ(waitingSend->error(), "the request was cancelled");
  EXPECT_TRUE(transfers.cancelled.contains(waitingTransfer));

  std::uint64_t reading = fetch();
  std::uint64_t readingTransfer = transfers.next - 1;
  http.onHead(readingTransfer, headOf(200));
  auto head = send(reading);
  ASSERT_TRUE(head && head->ok());
  std::uint64_t body = head->value().bodyId;
  auto pendingRead = read(body);
  http.cancelRequest(reading);
  ASSERT_TRUE(pendingRead.has_value());
  EXPECT_EQ(pendingRead->error(), "the request was cancelled");
  EXPECT_FALSE(read(body)->ok()) << "the body id is released too";

  EXPECT_EQ(http.openTransfers(), 0u);
  http.cancelRequest(reading);  // again, and an id never given: harmless
  http.cancelRequest(987654);
  // Late events of the cancelled transfers are ignored.
  http.onHead(waitingTransfer, headOf(200));
  http.onDone(readingTransfer, std::nullopt);
  EXPECT_EQ(http.openTransfers(), 0u);
}

// After the cap is reached, fetch fails with "too many open requests" until releaseAll frees the
// slots.
TEST_F(HttpLifecycle, OpenTransfersAreCapped) {
  for (std::size_t i = 0; i < HttpExchanges::kMaxOpenTransfers; ++i)
    ASSERT_TRUE(http.fetch(HttpRequest{"GET", "http://h/", {}, {}}).ok());
  auto refused = http.fetch(HttpRequest{"GET", "http://h/", {}, {}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "too many open requests");
  http.releaseAll();
  EXPECT_TRUE(http.fetch(HttpRequest{"GET", "http://h/", {}, {}}).ok());

  // Cancelled requests give their slots back without a reload.
  std::vector<std::uint64_t> ids;
  // Starts at 1 because the fetch after releaseAll already holds one slot, so the loop fills the
  // cap exactly.
  for (std::size_t i = 1; i < HttpExchanges::kMaxOpenTransfers; ++i) ids.push_back(fetch());
  EXPECT_FALSE(http.fetch(HttpRequest{"GET", "http://h/", {}, {}}).ok());
  http.cancelRequest(ids.front());
  EXPECT_TRUE(http.fetch(HttpRequest{"GET", "http://h/", {}, {}}).ok());
}

}  // namespace
}  // namespace zentavo
