#include <arpa/inet.h>
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "http/HttpClient.h"
#include "http/HttpExchanges.h"
#include "http/HttpTypes.h"

namespace zentavo {
namespace {

constexpr std::size_t kBombSize = 64 * 1024 * 1024;

// 64 MiB of zeros, compressed: a few bytes (brotli) or some 64 KiB (gzip) on the wire.
const std::string& bombOf(const std::string& coding) {
  static const std::string gzip = [] {
    std::string zeros(kBombSize, '\0');
    z_stream stream{};
    deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, zeros.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
    stream.avail_in = static_cast<uInt>(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
  }();
  static const std::string brotli = [] {
    std::string zeros(kBombSize, '\0');
    std::size_t size = BrotliEncoderMaxCompressedSize(zeros.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, zeros.size(),
                          reinterpret_cast<const uint8_t*>(zeros.data()), &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
  }();
  return coding == "br" ? brotli : gzip;
}

// Resident memory of this process, in bytes.
std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// A loopback HTTP/1.1 server answering one request per connection.
class LoopbackServer {
 public:
  static constexpr std::size_t kBigSize = 12 * 1024 * 1024;

  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::listen(listener_, 16);
    thread_ = std::thread([this] { acceptLoop(); });
  }
  ~LoopbackServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
    for (auto& worker : workers_) worker.join();
  }

  static inline std::atomic<bool> releaseSlowBody{false};

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  static char bigByte(std::size_t i) { return static_cast<char>('a' + (i * 7) % 26); }

 private:
  void acceptLoop() {
    while (!stopping_) {
      int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      workers_.emplace_back([client] { serve(client); });
    }
  }

  static void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

  static void serve(int fd) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t headEnd = request.find("\r\n\r\n");
    if (headEnd == std::string::npos) {  // the client went away before its request was complete
      ::close(fd);
      return;
    }
    std::string head = request.substr(0, headEnd);
    std::string body = request.substr(headEnd + 4);
    std::size_t lengthAt = head.find("Content-Length: ");
    if (lengthAt != std::string::npos) {
      std::size_t length = std::stoul(head.substr(lengthAt + 16));
      while (body.size() < length) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        body.append(buffer, static_cast<std::size_t>(n));
      }
    }
    std::string method = head.substr(0, head.find(' '));
    std::string path = head.substr(method.size() + 1, head.find(' ', method.size() + 1) - method.size() - 1);
    auto respond = [fd](const std::string& status, const std::string& headers, const std::string& payload) {
      sendAll(fd, "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(payload.size()) +
                      "\r\nConnection: close\r\n\r\n" + payload);
    };
    if (path == "/redirect") {
      respond("302 Found", "Location: /final\r\nX-Hop: 1\r\n", "");
    } else if (path.rfind("/redirect-", 0) == 0) {
      // "/redirect-307" answers 307 towards the echo; the redirect has a body of its own.
      std::string code = path.substr(10);
      respond(code + " Moved", "Location: /echo-after-" + code + "\r\n", "redirect body");
    } else if (path == "/many-headers") {
      std::string fields;
      for (int i = 0; i < 5000; ++i) fields += "X-Field-" + std::to_string(i) + ": value\r\n";
      respond("200 OK", fields, "");
    } else if (path.rfind("/echo-after-", 0) == 0) {
      bool authorized = head.find("Authorization: ") != std::string::npos;
      respond("200 OK", "", method + " [" + body + "]" + (authorized ? " authorized" : ""));
    } else if (path == "/final") {
      respond("200 Fine Indeed", "X-Final: yes\r\n", "final");
    } else if (path == "/slow") {
      sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\n");
      for (int i = 0; i < 500 && !releaseSlowBody; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sendAll(fd, "late");
    } else if (path == "/bomb-gzip" || path == "/bomb-br") {
      std::string coding = path.substr(6);
      respond("200 OK", "Content-Encoding: " + coding + "\r\n", bombOf(coding));
    } else if (path == "/silent") {
      // Accepts and never answers, until the client gives up (or ten seconds pass).
      for (int i = 0; i < 200; ++i) {
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, 50) > 0 && ::recv(fd, buffer, sizeof buffer, 0) <= 0) break;
      }
    } else if (path == "/big") {
      std::string payload(kBigSize, '\0');
      for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = bigByte(i);
      respond("200 OK", "", payload);
    } else {
      std::string marker = head.find("X-Test: 42") != std::string::npos ? "with-header" : "no-header";
      respond("201 Created", "", method + " " + path + " " + marker + " " + body);
    }
    ::close(fd);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  std::vector<std::thread> workers_;
};

// Collects the client's events on the test thread.
class Recorder final : public TaskPoster, public HttpSink {
 public:
  void post(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }
  void onHead(std::uint64_t, HttpHead h) override { head = std::move(h); }
  void onData(std::uint64_t, std::string bytes) override {
    body += bytes;
    unconsumed += bytes.size();
  }
  void onDone(std::uint64_t, std::optional<std::string> e) override {
    done = true;
    error = std::move(e);
  }

  // Runs posted events until `until` holds or the time is up.
  bool pump(const std::function<bool()>& until, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!until()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return until();
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    return true;
  }

  std::optional<HttpHead> head;
  std::string body;
  std::size_t unconsumed = 0;
  bool done = false;
  std::optional<std::string> error;

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
};

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(HttpClientLoopback, FollowsRedirectsAndReportsTheFinalResponseOnly) {
  LoopbackServer server;
  Recorder recorder;
  HttpClient client(recorder, recorder);
  std::uint64_t id = client.start({"GET", server.url("/redirect"), {}, std::nullopt});
  ASSERT_TRUE(recorder.pump([&] { return recorder.done; }));
  client.consumed(id, recorder.unconsumed);
  ASSERT_FALSE(recorder.error) << *recorder.error;
  ASSERT_TRUE(recorder.head);
  EXPECT_EQ(recorder.head->status, 200);
  EXPECT_EQ(recorder.head->statusText, "Fine Indeed");
  EXPECT_EQ(recorder.head->url, server.url("/final"));
  bool sawFinal = false;
  for (const auto& [name, value] : recorder.head->headers) {
    EXPECT_NE(name, "X-Hop") << "headers of the redirect leaked into the final head";
    EXPECT_NE(name, "Location");
    if (name == "X-Final") sawFinal = value == "yes";
  }
  EXPECT_TRUE(sawFinal);
  EXPECT_EQ(recorder.body, "final");
}

TEST(HttpClientLoopback, TheHeadArrivesBeforeTheBodyDoes) {
  LoopbackServer server;
  Recorder recorder;
  HttpClient client(recorder, recorder);
  LoopbackServer::releaseSlowBody = false;
  client.start({"GET", server.url("/slow"), {}, std::nullopt});
  ASSERT_TRUE(recorder.pump([&] { return recorder.head.has_value(); }, std::chrono::seconds(3)));
  EXPECT_EQ(recorder.head->status, 200);
  EXPECT_TRUE(recorder.body.empty());
  EXPECT_FALSE(recorder.done);
  LoopbackServer::releaseSlowBody = true;
  ASSERT_TRUE(recorder.pump([&] { return recorder.done; }));
  EXPECT_EQ(recorder.body, "late");
}

TEST(HttpClientLoopback, SendsMethodHeadersAndBody) {
  LoopbackServer server;
  Recorder recorder;
  HttpClient client(recorder, recorder);
  client.start({"PUT", server.url("/idx/_doc/1"), {{"X-Test", "42"}}, bytesOf("{\"a\":1}")});
  ASSERT_TRUE(recorder.pump([&] { return recorder.done; }));
  ASSERT_FALSE(recorder.error) << *recorder.error;
  EXPECT_EQ(recorder.head->status, 201);
  EXPECT_EQ(recorder.body, "PUT /idx/_doc/1 with-header {\"a\":1}");
}

TEST(HttpClientLoopback, RedirectsKeepOrDropMethodAndBodyByTheirStatus) {
  LoopbackServer server;
  struct Case {
    const char* method;
    int status;
    const char* arrives;
  } cases[] = {
      {"POST", 307, "POST [{\"q\":1}] authorized"},
      {"POST", 308, "POST [{\"q\":1}] authorized"},
      {"PUT", 307, "PUT [{\"q\":1}] authorized"},
      {"POST", 301, "GET [] authorized"},
      {"POST", 302, "GET [] authorized"},
      {"POST", 303, "GET [] authorized"},
      {"PUT", 303, "GET [] authorized"},
      {"DELETE", 303, "GET [] authorized"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    HttpClient client(recorder, recorder);
    client.start({c.method, server.url("/redirect-" + std::to_string(c.status)),
                  {{"Authorization", "Basic dTpw"}, {"Content-Type", "application/json"}}, bytesOf("{\"q\":1}")});
    ASSERT_TRUE(recorder.pump([&] { return recorder.done; }));
    ASSERT_FALSE(recorder.error) << c.method << " " << c.status << ": " << *recorder.error;
    EXPECT_EQ(recorder.head->status, 200) << c.method << " " << c.status;
    EXPECT_EQ(recorder.body, c.arrives) << c.method << " " << c.status;
  }
}

TEST(HttpClientLoopback, AnUnreadBodyPausesTheTransferUntilThePageReads) {
  LoopbackServer server;
  Recorder recorder;
  HttpClient client(recorder, recorder);
  std::uint64_t id = client.start({"GET", server.url("/big"), {}, std::nullopt});

  // Nobody reads: delivery stops near the cap instead of buffering the whole body.
  recorder.pump([] { return false; }, std::chrono::milliseconds(700));
  EXPECT_FALSE(recorder.done);
  EXPECT_GE(recorder.body.size(), HttpClient::kMaxUnread);
  EXPECT_LT(recorder.body.size(), HttpClient::kMaxUnread + 1024 * 1024);

  ASSERT_TRUE(recorder.pump([&] {
    if (recorder.unconsumed > 0) {
      client.consumed(id, recorder.unconsumed);
      recorder.unconsumed = 0;
    }
    return recorder.done;
  }));
  ASSERT_FALSE(recorder.error) << *recorder.error;
  ASSERT_EQ(recorder.body.size(), LoopbackServer::kBigSize);
  for (std::size_t i = 0; i < recorder.body.size(); i += 4099) {
    ASSERT_EQ(recorder.body[i], LoopbackServer::bigByte(i)) << "byte " << i;
  }
}

TEST(HttpClientLoopback, UnreadBodiesOfAllTransfersTogetherStayUnderTheGlobalCap) {
  LoopbackServer server;
  Recorder recorder;
  HttpClient client(recorder, recorder);
  // Enough transfers that their own caps together exceed the global one.
  const std::size_t transfers = HttpClient::kMaxUnreadTotal / HttpClient::kMaxUnread + 3;
  for (std::size_t i = 0; i < transfers; ++i) client.start({"GET", server.url("/big"), {}, std::nullopt});
  // Nobody reads: delivery goes up to the global cap and stops there (each transfer may overshoot
  // by the one piece libcurl hands over at a time).
  ASSERT_TRUE(recorder.pump(
      [&] { return recorder.body.size() >= HttpClient::kMaxUnreadTotal - HttpClient::kMaxUnread; }));
  recorder.pump([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_LT(recorder.body.size(), HttpClient::kMaxUnreadTotal + transfers * 64 * 1024);
}

TEST(HttpClientLoopback, AResponseHeadWithoutEndIsRefused) {
  LoopbackServer server;
  Recorder recorder;
  HttpClient client(recorder, recorder);
  client.start({"GET", server.url("/many-headers"), {}, std::nullopt});
  ASSERT_TRUE(recorder.pump([&] { return recorder.done; }));
  ASSERT_TRUE(recorder.error);
  EXPECT_NE(recorder.error->find("too large"), std::string::npos) << *recorder.error;
}

// libcurl used to decode compressed bodies itself and, while a transfer was paused, kept all output
// of the compressed bytes it had read: unread bombs held their whole decoded size in memory.
TEST(HttpClientLoopback, UnreadCompressedBodiesStayUnderTheCapAsDecodedBytes) {
  LoopbackServer server;
  for (std::string coding : {"gzip", "br"}) {
    bombOf(coding);  // made before measuring
    Recorder recorder;
    HttpClient client(recorder, recorder);
    const std::size_t before = residentBytes();
    const int transfers = 6;
    for (int i = 0; i < transfers; ++i) client.start({"GET", server.url("/bomb-" + coding), {}, std::nullopt});
    // Nobody reads: each transfer delivers up to its cap of decoded bytes and stops there.
    ASSERT_TRUE(recorder.pump([&] { return recorder.body.size() >= transfers * HttpClient::kMaxUnread; })) << coding;
    recorder.pump([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_FALSE(recorder.done) << coding;
    EXPECT_LE(recorder.body.size(), transfers * HttpClient::kMaxUnread) << coding;
    // The recorder holds what was delivered; beyond that only the decoders' windows may stay.
    const std::size_t grown = residentBytes() - std::min(before, residentBytes());
    EXPECT_LT(grown, recorder.body.size() + 48u * 1024 * 1024) << coding << ": grew by " << grown / 1024 / 1024 << " MiB";
  }
}

TEST(HttpClientLoopback, ACompressedBodyReadToTheEndIsWholeAndThenDone) {
  LoopbackServer server;
  for (std::string coding : {"gzip", "br"}) {
    Recorder recorder;
    HttpClient client(recorder, recorder);
    std::uint64_t id = client.start({"GET", server.url("/bomb-" + coding), {}, std::nullopt});
    std::size_t total = 0;
    bool allZero = true;
    ASSERT_TRUE(recorder.pump([&] {
      if (recorder.unconsumed > 0) {
        for (char c : recorder.body) allZero = allZero && c == '\0';
        total += recorder.body.size();
        recorder.body.clear();
        client.consumed(id, recorder.unconsumed);
        recorder.unconsumed = 0;
      }
      return recorder.done;
    })) << coding;
    ASSERT_FALSE(recorder.error) << *recorder.error;
    EXPECT_EQ(total + recorder.body.size(), kBombSize) << coding;
    EXPECT_TRUE(allZero) << coding;
    ASSERT_TRUE(recorder.head);
    bool sawCoding = false;
    for (const auto& [name, value] : recorder.head->headers) sawCoding = sawCoding || (name == "Content-Encoding" && value == coding);
    EXPECT_TRUE(sawCoding) << "the head keeps the field as the server sent it";
  }
}

TEST(HttpClientLoopback, ATransferThatMovesNoByteFailsAfterTheLowSpeedTime) {
  LoopbackServer server;
  Recorder recorder;
  HttpClient client(recorder, recorder, {}, 2);
  auto started = std::chrono::steady_clock::now();
  client.start({"GET", server.url("/silent"), {}, std::nullopt});
  ASSERT_TRUE(recorder.pump([&] { return recorder.done; }, std::chrono::seconds(10)));
  auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_TRUE(recorder.error);
  EXPECT_EQ(*recorder.error, "Timeout was reached: the server sent no data for 2 seconds");
  EXPECT_GE(waited, std::chrono::milliseconds(1900));
  EXPECT_LT(waited, std::chrono::seconds(6));
}

// The page's side and the client together, as the host runs them: requests to a server that
// never answers do not keep the open-request places for good.
TEST(HttpClientLoopback, RequestsNobodyAnswersGiveTheirPlacesBack) {
  LoopbackServer server;
  struct Queue final : TaskPoster {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    void post(std::function<void()> task) override {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    void run() {
      std::deque<std::function<void()>> now;
      {
        std::lock_guard lock(mutex);
        now.swap(tasks);
      }
      for (auto& task : now) task();
    }
  } queue;
  HttpExchanges http;
  HttpClient client(queue, http, {}, 2);
  http.attach(client);
  auto waitUntil = [&](const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      queue.run();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  };

  std::vector<std::uint64_t> ids;
  int failed = 0;
  std::string lastError;
  for (std::size_t i = 0; i < HttpExchanges::kMaxOpenTransfers; ++i) {
    auto id = http.fetch({"GET", server.url("/silent"), {}, std::nullopt});
    ASSERT_TRUE(id.ok());
    ids.push_back(id.value());
  }
  ASSERT_FALSE(http.fetch({"GET", server.url("/silent"), {}, std::nullopt}).ok()) << "all places taken";

  // Cancelled ones give their places back at once.
  for (std::size_t i = 0; i < 16; ++i) http.cancelRequest(ids[i]);
  EXPECT_EQ(http.openTransfers(), HttpExchanges::kMaxOpenTransfers - 16);

  // The others fail after the low-speed time, and their places are free again.
  for (std::size_t i = 16; i < ids.size(); ++i) {
    http.send(ids[i], [&](Outcome<ResponseHead> head) {
      if (!head) {
        ++failed;
        lastError = head.error();
      }
    });
  }
  ASSERT_TRUE(waitUntil([&] { return http.openTransfers() == 0; })) << http.openTransfers() << " still open";
  EXPECT_EQ(failed, static_cast<int>(ids.size()) - 16);
  EXPECT_EQ(lastError, "Timeout was reached: the server sent no data for 2 seconds");
  EXPECT_TRUE(http.fetch({"GET", server.url("/final"), {}, std::nullopt}).ok());
  http.releaseAll();
}

TEST(HttpClientLoopback, NetworkFailuresComeBackAsText) {
  Recorder recorder;
  HttpClient client(recorder, recorder);
  client.start({"GET", "http://127.0.0.1:1/", {}, std::nullopt});
  ASSERT_TRUE(recorder.pump([&] { return recorder.done; }));
  ASSERT_TRUE(recorder.error);
  EXPECT_NE(recorder.error->find("connect"), std::string::npos) << *recorder.error;
  EXPECT_FALSE(recorder.head);
}

}  // namespace
}  // namespace zentavo
