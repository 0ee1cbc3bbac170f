#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/TaskPoster.h"
#include "http/HttpTypes.h"

namespace zentavo {


// Receives transfer events through the TaskPoster, in the order they happened.
class HttpSink {
 public:
  virtual ~HttpSink() = default;
  virtual void onHead(std::uint64_t transfer, HttpHead head) = 0;
  virtual void onData(std::uint64_t transfer, std::string bytes) = 0;
  // `error` is empty on success.
  virtual void onDone(std::uint64_t transfer, std::optional<std::string> error) = 0;
};

// Starts, throttles and stops transfers; implemented by HttpClient.
class TransferControl {
 public:
  virtual ~TransferControl() = default;
  virtual std::uint64_t start(HttpRequest request) = 0;
  // The page has read `bytes` more of the transfer's body.
  virtual void consumed(std::uint64_t transfer, std::size_t bytes) = 0;
  // Stops the transfer; no further events arrive for it.
  virtual void cancel(std::uint64_t transfer) = 0;
};

// libcurl multi interface driven by one worker thread. Every transfer follows redirects (the rules
// of http/Redirects.h), speaks TLS 1.2 or later, checks certificates and host names and decodes
// compressed responses in bounded steps (http/ContentDecoder.h). A transfer pauses while more than kMaxUnread of its bytes, or more than
// kMaxUnreadTotal bytes of all transfers, are delivered but not yet marked consumed.
class HttpClient final : public TransferControl {
 public:
  static constexpr std::size_t kMaxUnread = 4 * 1024 * 1024;
  static constexpr std::size_t kMaxUnreadTotal = 64 * 1024 * 1024;

  // A transfer that moves no byte for this many seconds fails.
  static constexpr long kLowSpeedSeconds = 60;

  // `caBundle`: PEM certificates to trust instead of libcurl's default CA file (empty: the
  // default). Test builds pass the system store plus a test CA here.
  HttpClient(TaskPoster& poster, HttpSink& sink, std::string caBundle = {}, long lowSpeedSeconds = kLowSpeedSeconds);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::uint64_t start(HttpRequest request) override;
  void consumed(std::uint64_t transfer, std::size_t bytes) override;
  void cancel(std::uint64_t transfer) override;

  struct Worker;

 private:
  struct Command {
    enum class Kind { Start, Consumed, Cancel } kind;
    std::uint64_t transfer;
    std::size_t bytes = 0;
    std::shared_ptr<HttpRequest> request;
  };
  void push(Command command);
  void run();

  TaskPoster& poster_;
  HttpSink& sink_;
  const std::string caBundle_;
  const long lowSpeedSeconds_;
  std::mutex mutex_;
  std::deque<Command> commands_;
  bool stopping_ = false;
  std::uint64_t nextTransfer_ = 1;
  void* multi_ = nullptr;
  std::thread thread_;
};

std::string standardReasonPhrase(long status);

}  // namespace zentavo
