#include "http/HttpClient.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace zentavo {

namespace {

struct Transfer {
  std::uint64_t id = 0;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string requestBody;
  HttpHead head;
  bool headSent = false;
  bool paused = false;
  std::size_t unread = 0;
  long blockStatus = 0;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HttpClient* client = nullptr;
  TaskPoster* poster = nullptr;
  HttpSink* sink = nullptr;
};

std::string trim(std::string_view text) {
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' || text[start] == '\n'))
    ++start;
  while (end > start &&
         (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
    --end;
  return std::string(text.substr(start, end - start));
}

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

bool followsRedirect(long status) {
  return status == 300 || status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHeader(const HeaderList& headers, const char* name) {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name) == 0) return true;
  }
  return false;
}

size_t onHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  if (t.headSent) return length;  // trailers
  std::string_view line(data, length);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response begins (after a redirect or an informational response).
    t.head.headers.clear();
    t.head.statusText.clear();
    t.blockStatus = 0;
    std::size_t firstSpace = line.find(' ');
    if (firstSpace != std::string_view::npos) {
      std::size_t secondSpace = line.find(' ', firstSpace + 1);
      std::string_view code =
          line.substr(firstSpace + 1,
                      secondSpace == std::string_view::npos ? std::string_view::npos : secondSpace - firstSpace - 1);
      t.blockStatus = std::strtol(std::string(code).c_str(), nullptr, 10);
      if (secondSpace != std::string_view::npos) t.head.statusText = trim(line.substr(secondSpace + 1));
    }
    return length;
  }
  if (trim(line).empty()) {
    // The end of one response's head. Informational responses and redirects that will be
    // followed are not the final head; anything else is delivered now, before any body byte.
    bool informational = t.blockStatus >= 100 && t.blockStatus < 200;
    bool redirect = followsRedirect(t.blockStatus) && isHeader(t.head.headers, "Location");
    if (!informational && !redirect) sendHead(t);
    return length;
  }
  std::size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0) {
    t.head.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return length;
}

size_t onBodyData(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  std::size_t length = size * count;
  if (t.unread >= HttpClient::kMaxUnread) {
    t.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  sendHead(t);
  if (length == 0) return 0;
  t.unread += length;
  HttpSink* sink = t.sink;
  std::uint64_t id = t.id;
  t.poster->post([sink, id, bytes = std::string(data, length)]() mutable { sink->onData(id, std::move(bytes)); });
  return length;
}

std::string errorText(CURLcode code, const char* buffer) {
  std::string text = curl_easy_strerror(code);
  if (buffer != nullptr && buffer[0] != '\0') text += ": " + trim(buffer);
  return text;
}

}  // namespace

struct HttpClient::Worker {
  std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
};

HttpClient::HttpClient(TaskPoster& poster, HttpSink& sink, std::string caBundle)
    : poster_(poster), sink_(sink), caBundle_(std::move(caBundle)) {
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

  auto finish = [&](std::uint64_t id) {
    auto found = worker.transfers.find(id);
    if (found == worker.transfers.end()) return;
    Transfer& t = *found->second;
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headers);
    worker.transfers.erase(found);
  };

  auto begin = [&](std::uint64_t id, HttpRequest& request) {
    auto t = std::make_unique<Transfer>();
    t->id = id;
    t->client = this;
    t->poster = &poster_;
    t->sink = &sink_;
    t->easy = curl_easy_init();
    CURL* easy = t->easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caBundle_.empty()) {
      // The client outlives its transfers, so libcurl may use the text without copying it.
      curl_blob blob{const_cast<char*>(caBundle_.data()), caBundle_.size(), CURL_BLOB_NOCOPY};
      curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBodyData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());

    bool hasExpect = false;
    for (const auto& [name, value] : request.headers) {
      if (strcasecmp(name.c_str(), "expect") == 0) hasExpect = true;
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      t->headers = curl_slist_append(t->headers, line.c_str());
    }
    if (!hasExpect) t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

    if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method == "GET" && !request.body) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      if (request.body || request.method == "POST") {
        t->requestBody = request.body.value_or(std::string());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->requestBody.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->requestBody.data());
      }
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    curl_multi_add_handle(multi, easy);
    worker.transfers.emplace(id, std::move(t));
  };

  while (true) {
    std::deque<Command> commands;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      commands.swap(commands_);
    }
    for (auto& command : commands) {
      switch (command.kind) {
        case Command::Kind::Start:
          begin(command.transfer, *command.request);
          break;
        case Command::Kind::Consumed: {
          auto found = worker.transfers.find(command.transfer);
          if (found == worker.transfers.end()) break;
          Transfer& t = *found->second;
          t.unread = command.bytes > t.unread ? 0 : t.unread - command.bytes;
          if (t.paused && t.unread < kMaxUnread) {
            t.paused = false;
            curl_easy_pause(t.easy, CURLPAUSE_CONT);
          }
          break;
        }
        case Command::Kind::Cancel:
          finish(command.transfer);
          break;
      }
    }

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      if (t == nullptr) continue;
      std::optional<std::string> error;
      if (message->data.result == CURLE_OK) {
        sendHead(*t);
      } else {
        error = errorText(message->data.result, t->errorBuffer);
      }
      HttpSink* sink = t->sink;
      std::uint64_t id = t->id;
      poster_.post([sink, id, error]() { sink->onDone(id, error); });
      finish(id);
    }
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
