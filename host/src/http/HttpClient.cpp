#include "http/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <cstring>
#include <unordered_map>

#include "core/Guard.h"
#include "http/ContentDecoder.h"
#include "http/Redirects.h"
#include "http/ResponseHead.h"

namespace zentavo {

namespace {

struct Transfer {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  HttpRequest request;  // the request of the current hop
  HttpHead head;
  bool headSent = false;
  bool paused = false;
  std::size_t unread = 0;
  std::size_t* totalUnread = nullptr;  // of all transfers of the worker
  long blockStatus = 0;
  std::size_t headBytes = 0;  // of every head of this transfer
  int redirects = 0;
  bool followingRedirect = false;  // the current response is a redirect that will be followed
  std::string failure;             // why a callback stopped the transfer
  // Decodes the final response's Content-Encoding. libcurl's own decoding is off: a transfer it
  // pauses keeps all output of the compressed bytes it has read, which is unbounded.
  std::unique_ptr<ContentDecoder> decoder;
  // The network part is complete but the decoder still holds output the page has no room for yet.
  bool draining = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  TaskPoster* poster = nullptr;
  HttpSink* sink = nullptr;
};

void sendHead(Transfer& t) {
  if (t.headSent) return;
  t.headSent = true;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  char* url = nullptr;
  curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &url);
  t.head.status = status;
  if (url != nullptr) t.head.url = url;
  if (t.head.statusText.empty()) t.head.statusText = standardReasonPhrase(status);
  HttpSink* sink = t.sink;
  std::uint64_t id = t.id;
  t.poster->post([sink, id, head = std::move(t.head)]() mutable { sink->onHead(id, std::move(head)); });
}

bool isHeader(const HeaderList& headers, const char* name) {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name) == 0) return true;
  }
  return false;
}

// Every value of the field, joined by ", " as repeated fields are.
std::string fieldValues(const HeaderList& headers, const char* name) {
  std::string joined;
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name) != 0) continue;
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

void readHeaderLine(Transfer& t, std::string_view line);

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  bool stopped = false;
  runGuarded([&] { readHeaderLine(t, std::string_view(data, length)); },
             [&](const std::string& error) {
               t.failure = "cannot read the response head: " + error;
               stopped = true;
             });
  return stopped || !t.failure.empty() ? 0 : length;
}

void readHeaderLine(Transfer& t, std::string_view line) {
  if (t.headSent) return;  // trailers
  t.headBytes += line.size();
  HeadLine parsed = parseHeadLine(line);
  switch (parsed.kind) {
    case HeadLine::Kind::StatusLine:
      // A new response begins (after a redirect or an informational response).
      t.head.headers.clear();
      t.head.statusText = std::move(parsed.reason);
      t.blockStatus = parsed.status;
      t.followingRedirect = false;
      return;
    case HeadLine::Kind::End: {
      // The end of one response's head. Informational responses and redirects that will be
      // followed are not the final head; anything else is delivered now, before any body byte.
      bool informational = t.blockStatus >= 100 && t.blockStatus < 200;
      bool redirect = isFollowedRedirect(t.blockStatus) && isHeader(t.head.headers, "Location");
      if (redirect && t.redirects >= kMaxRedirects) {
        t.failure = "Number of redirects hit maximum amount: Maximum (" + std::to_string(kMaxRedirects) +
                    ") redirects followed";
        return;
      }
      t.followingRedirect = redirect;
      if (!informational && !redirect) {
        auto decoder = ContentDecoder::forCoding(fieldValues(t.head.headers, "Content-Encoding"));
        if (!decoder) {
          t.failure = decoder.error();
          return;
        }
        t.decoder = std::move(decoder.value());
        sendHead(t);
      }
      return;
    }
    case HeadLine::Kind::Field:
      if (t.head.headers.size() >= kMaxHeadFields || t.headBytes > kMaxHeadBytes) {
        t.failure = "the response head is too large";
        return;
      }
      t.head.headers.emplace_back(std::move(parsed.name), std::move(parsed.value));
      return;
    case HeadLine::Kind::Ignored:
      return;
  }
}

bool mayDeliver(const Transfer& t) {
  return t.unread < HttpClient::kMaxUnread && *t.totalUnread < HttpClient::kMaxUnreadTotal;
}

void deliver(Transfer& t, std::string bytes) {
  std::size_t length = bytes.size();
  HttpSink* sink = t.sink;
  std::uint64_t id = t.id;
  t.poster->post([sink, id, bytes = std::move(bytes)]() mutable { sink->onData(id, std::move(bytes)); });
  t.unread += length;
  *t.totalUnread += length;
}

// Hands decoded output to the page while the caps allow; sets `failure` for a corrupt body.
void drainDecoder(Transfer& t) {
  constexpr std::size_t kPiece = 256 * 1024;
  while (t.failure.empty() && t.decoder->hasPending() && mayDeliver(t)) {
    std::size_t room = std::min({HttpClient::kMaxUnread - t.unread, HttpClient::kMaxUnreadTotal - *t.totalUnread, kPiece});
    auto decoded = t.decoder->take(room);
    if (!decoded) {
      t.failure = "cannot decode the response body: " + decoded.error();
      return;
    }
    if (decoded.value().empty()) return;
    deliver(t, std::move(decoded.value()));
  }
}

size_t onBodyData(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  // The body of a redirect that will be followed is not wanted: the next hop starts at once.
  if (t.followingRedirect) return 0;
  // libcurl keeps a refused piece as it came from the network and hands it over again after the
  // pause; the decoder takes new input only once it has given all output of the last.
  if (!mayDeliver(t) || (t.decoder && t.decoder->hasPending())) {
    t.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (length == 0) return 0;
  bool stopped = false;
  runGuarded(
      [&] {
        sendHead(t);
        if (!t.decoder) {
          deliver(t, std::string(data, length));
          return;
        }
        t.decoder->feed(std::string_view(data, length));
        drainDecoder(t);
      },
      [&](const std::string& error) {
        t.failure = "cannot keep the response body: " + error;
        stopped = true;
      });
  return stopped || !t.failure.empty() ? 0 : length;
}

std::string errorText(CURLcode code, const char* buffer, long lowSpeedSeconds) {
  if (code == CURLE_OPERATION_TIMEDOUT && buffer != nullptr && std::strncmp(buffer, "Operation too slow", 18) == 0) {
    return std::string(curl_easy_strerror(code)) + ": the server sent no data for " + std::to_string(lowSpeedSeconds) +
           " seconds";
  }
  std::string text = curl_easy_strerror(code);
  if (buffer != nullptr && buffer[0] != '\0') text += ": " + trimmed(buffer);
  return text;
}

}  // namespace

// The Location of the current response as an absolute URL, resolved against the URL it came from.
Outcome<std::string> resolvedLocation(Transfer& t) {
  std::string location;
  for (const auto& [name, value] : t.head.headers) {
    if (strcasecmp(name.c_str(), "Location") == 0) location = value;
  }
  if (location.empty()) return fail("the redirect has no Location");
  CURLU* url = curl_url();
  if (url == nullptr) throw std::bad_alloc();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> owner(url, &curl_url_cleanup);
  char* resolved = nullptr;
  if (curl_url_set(url, CURLUPART_URL, t.request.url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_set(url, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_get(url, CURLUPART_URL, &resolved, 0) != CURLUE_OK) {
    return fail("the redirect's Location is not a usable URL");
  }
  std::string out = resolved;
  curl_free(resolved);
  return out;
}

struct HttpClient::Worker {
  std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
  std::size_t totalUnread = 0;
};

namespace {

// Sets every option of the transfer's current hop on a fresh (or reset) easy handle.
void configure(Transfer& t, const std::string& caBundle, long lowSpeedSeconds) {
  CURL* easy = t.easy;
  const HttpRequest& request = t.request;
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are followed by the worker itself (http/Redirects.h), one hop at a time.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  if (!caBundle.empty()) {
    // The client outlives its transfers, so libcurl may use the text without copying it.
    curl_blob blob{const_cast<char*>(caBundle.data()), caBundle.size(), CURL_BLOB_NOCOPY};
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
  }
  // Bodies are decoded by the transfer itself (ContentDecoder), never by libcurl.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
  // A transfer that moves no byte for this long fails (a paused transfer is not checked).
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &t);

  curl_slist_free_all(t.headers);
  t.headers = nullptr;
  bool hasExpect = false;
  bool hasAcceptEncoding = false;
  for (const auto& [name, value] : request.headers) {
    if (strcasecmp(name.c_str(), "expect") == 0) hasExpect = true;
    if (strcasecmp(name.c_str(), "accept-encoding") == 0) hasAcceptEncoding = true;
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist* grown = curl_slist_append(t.headers, line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    t.headers = grown;
  }
  if (!hasExpect) {
    curl_slist* grown = curl_slist_append(t.headers, "Expect:");
    if (grown == nullptr) throw std::bad_alloc();
    t.headers = grown;
  }
  if (!hasAcceptEncoding) {
    std::string line = std::string("Accept-Encoding: ") + ContentDecoder::kAcceptedCodings;
    curl_slist* grown = curl_slist_append(t.headers, line.c_str());
    if (grown == nullptr) throw std::bad_alloc();
    t.headers = grown;
  }
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);

  // The method is set for this hop only: POST is libcurl's own POST, every other method with a
  // body is a custom method over POST's body handling.
  if (request.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && !request.body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST" || request.body) {
    const Bytes* body = request.body ? &*request.body : nullptr;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : "");
    if (request.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
}

}  // namespace

HttpClient::HttpClient(TaskPoster& poster, HttpSink& sink, std::string caBundle, long lowSpeedSeconds)
    : poster_(poster), sink_(sink), caBundle_(std::move(caBundle)), lowSpeedSeconds_(lowSpeedSeconds) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  thread_ = std::thread([this] { run(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
  if (thread_.joinable()) thread_.join();
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::uint64_t HttpClient::start(HttpRequest request) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextTransfer_++;
  }
  push({Command::Kind::Start, id, 0, std::make_shared<HttpRequest>(std::move(request))});
  return id;
}

void HttpClient::consumed(std::uint64_t transfer, std::size_t bytes) {
  push({Command::Kind::Consumed, transfer, bytes, nullptr});
}

void HttpClient::cancel(std::uint64_t transfer) { push({Command::Kind::Cancel, transfer, 0, nullptr}); }

void HttpClient::push(Command command) {
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(std::move(command));
  }
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpClient::run() {
  auto* multi = static_cast<CURLM*>(multi_);
  Worker worker;

  auto report = [&](std::uint64_t id, std::optional<std::string> error) {
    HttpSink* sink = &sink_;
    runGuarded([&] { poster_.post([sink, id, error]() { sink->onDone(id, error); }); }, [](const std::string&) {});
  };

  auto finish = [&](std::uint64_t id) {
    auto found = worker.transfers.find(id);
    if (found == worker.transfers.end()) return;
    Transfer& t = *found->second;
    worker.totalUnread -= std::min(worker.totalUnread, t.unread);
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headers);
    worker.transfers.erase(found);
  };

  // Lets paused transfers go on while the limits allow it: decoded output waiting first, then the
  // network. A transfer whose decoder has given everything after the network part ended is done.
  auto resumePaused = [&] {
    std::vector<std::uint64_t> ended;
    for (auto& [id, t] : worker.transfers) {
      if (t->decoder && t->decoder->hasPending()) {
        drainDecoder(*t);
        if (!t->failure.empty()) {
          ended.push_back(id);
          continue;
        }
        if (t->decoder->hasPending()) continue;
      }
      if (t->draining) {
        ended.push_back(id);
        continue;
      }
      if (!t->paused || !mayDeliver(*t)) continue;
      t->paused = false;
      curl_easy_pause(t->easy, CURLPAUSE_CONT);
    }
    for (auto id : ended) {
      Transfer& t = *worker.transfers.at(id);
      report(id, t.failure.empty() ? std::nullopt : std::optional<std::string>(t.failure));
      finish(id);
    }
  };

  auto begin = [&](std::uint64_t id, HttpRequest& request) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->poster = &poster_;
    t->sink = &sink_;
    t->totalUnread = &worker.totalUnread;
    t->request = std::move(request);
    t->easy = curl_easy_init();
    if (t->easy == nullptr) throw std::bad_alloc();
    Transfer& added = *t;
    worker.transfers.emplace(id, std::move(t));
    configure(added, caBundle_, lowSpeedSeconds_);
    curl_multi_add_handle(multi, added.easy);
  };

  // The current hop answered with a redirect: the same transfer goes on with the next request.
  auto follow = [&](Transfer& t) -> Status {
    auto location = resolvedLocation(t);
    if (!location) return fail(location.error());
    auto next = requestAfterRedirect(t.request, t.blockStatus, location.value());
    if (!next) return fail(next.error());
    curl_multi_remove_handle(multi, t.easy);
    t.request = std::move(next.value());
    t.redirects += 1;
    t.followingRedirect = false;
    t.head = HttpHead{};
    t.errorBuffer[0] = '\0';
    curl_easy_reset(t.easy);
    configure(t, caBundle_, lowSpeedSeconds_);
    curl_multi_add_handle(multi, t.easy);
    return success();
  };

  auto completed = [&](CURLMsg* message) {
    Transfer* t = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
    if (t == nullptr) return;
    std::uint64_t id = t->id;
    std::optional<std::string> error;
    if (!t->failure.empty()) {
      error = t->failure;
    } else if (t->followingRedirect && !t->headSent) {
      Status followed = follow(*t);
      if (followed) return;
      error = followed.error();
    } else if (message->data.result == CURLE_OK) {
      sendHead(*t);
      if (t->decoder) drainDecoder(*t);
      if (!t->failure.empty()) {
        error = t->failure;
      } else if (t->decoder && t->decoder->hasPending()) {
        // The rest of the decoded body goes out as the page reads (see resumePaused).
        t->draining = true;
        curl_multi_remove_handle(multi, t->easy);
        return;
      }
    } else {
      error = errorText(message->data.result, t->errorBuffer, lowSpeedSeconds_);
    }
    report(id, std::move(error));
    finish(id);
  };

  while (true) {
    std::deque<Command> commands;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      commands.swap(commands_);
    }
    for (auto& command : commands) {
      runGuarded(
          [&] {
            switch (command.kind) {
              case Command::Kind::Start:
                begin(command.transfer, *command.request);
                break;
              case Command::Kind::Consumed: {
                auto found = worker.transfers.find(command.transfer);
                if (found == worker.transfers.end()) break;
                Transfer& t = *found->second;
                std::size_t done = std::min(command.bytes, t.unread);
                t.unread -= done;
                worker.totalUnread -= std::min(worker.totalUnread, done);
                resumePaused();
                break;
              }
              case Command::Kind::Cancel:
                finish(command.transfer);
                resumePaused();
                break;
            }
          },
          [&](const std::string& error) {
            if (command.kind != Command::Kind::Start) return;
            report(command.transfer, "the request could not be started: " + error);
            finish(command.transfer);
          });
    }

    runGuarded(
        [&] {
          int running = 0;
          curl_multi_perform(multi, &running);
          int left = 0;
          while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
            std::uint64_t id = t != nullptr ? t->id : 0;
            runGuarded([&] { completed(message); },
                       [&](const std::string& error) {
                         report(id, "the response could not be handled: " + error);
                         finish(id);
                       });
          }
        },
        [](const std::string&) {});
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }

  std::vector<std::uint64_t> ids;
  for (const auto& [id, t] : worker.transfers) ids.push_back(id);
  for (auto id : ids) finish(id);
}

std::string standardReasonPhrase(long status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 103:
      return "Early Hints";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 205:
      return "Reset Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 413:
      return "Payload Too Large";
    case 415:
      return "Unsupported Media Type";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

}  // namespace zentavo
