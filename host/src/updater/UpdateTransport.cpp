/*
 * Runs single blocking libcurl transfers for the updater and puts the body either into a string or
 * into a file descriptor. fetchText and download each fill a Sink with the size cap, the
 * destination and the shared stop flag, then call perform. perform sets up one easy handle and
 * points the data, header and transfer-info callbacks at that same Sink. The callbacks record in
 * the Sink why they cut a transfer, and perform turns those marks, the curl code and the final
 * HTTP status into one Status.
 */
#include "updater/UpdateTransport.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace zentavo {

namespace {

// Per-transfer state shared by the three callbacks through their user pointer. A non-null text
// sends the body to the string, otherwise it is written to fd. The flags tell perform why a
// transfer was cut.
struct Sink {
  std::size_t maxBytes = 0;
  std::size_t received = 0;
  bool tooLarge = false;
  std::string* text = nullptr;  // fetchText
  int fd = -1;                  // download
  std::string writeError;
  const UpdateTransport::Progress* progress = nullptr;
  // The Content-Length curl reports, read once at the first body chunk; it stays empty when the
  // server sends none.
  std::optional<std::uint64_t> announced;
  const std::atomic<bool>* stop = nullptr;
  CURL* easy = nullptr;
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  std::size_t length = size * count;
  // The cap counts body bytes only. With maxBytes 1048576 and 1040000 already received, a
  // 16384-byte chunk makes 1056384 and is refused. Returning fewer bytes than given makes curl end
  // the transfer with a write error.
  if (sink.received + length > sink.maxBytes) {
    sink.tooLarge = true;
    return 0;
  }
  if (!sink.announced) {
    curl_off_t announced = -1;
    if (curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0) {
      sink.announced = static_cast<std::uint64_t>(announced);
    }
  }
  if (sink.text != nullptr) {
    sink.text->append(data, length);
  } else {
    std::size_t written = 0;
    // write may take only part of the chunk or be interrupted by a signal, so the loop retries on
    // EINTR and continues from the written offset until the whole chunk is stored.
    while (written < length) {
      ssize_t n = ::write(sink.fd, data + written, length - written);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        sink.writeError = std::strerror(errno);
        return 0;
      }
      written += static_cast<std::size_t>(n);
    }
  }
  sink.received += length;
  if (sink.progress != nullptr && *sink.progress) (*sink.progress)(length, sink.announced);
  return length;
}

// Refuses a body that announces more than the cap before any byte of it arrives.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& sink = *static_cast<Sink*>(user);
  curl_off_t announced = -1;
  // curl calls this once per header line. The length is known only after the Content-Length line
  // has been seen; before that the query gives -1 and the line is accepted.
  if (curl_easy_getinfo(sink.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced >= 0) {
    long status = 0;
    curl_easy_getinfo(sink.easy, CURLINFO_RESPONSE_CODE, &status);
    // Only a 200 answer is judged, so a redirect's own announced length does not end the chain.
    if (status == 200 && static_cast<std::uint64_t>(announced) > sink.maxBytes) {
      sink.tooLarge = true;
      return 0;
    }
  }
  (void)data;
  return size * count;
}

int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& sink = *static_cast<Sink*>(user);
  // A non-zero return makes curl abort. stop is set by both fetchText and download, so it is not
  // null here.
  return sink.stop->load() ? 1 : 0;
}

std::string sizeText(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

Status perform(const std::string& caBundle, const std::string& url, Sink& sink) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), &curl_easy_cleanup);
  if (!easy) return fail("cannot start a transfer");
  sink.easy = easy.get();
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // With CURL_BLOB_COPY, curl copies the bundle when the option is set. An empty bundle leaves
  // curl's default trust store in place.
  curl_blob blob{const_cast<char*>(caBundle.data()), caBundle.size(), CURL_BLOB_COPY};
  if (!caBundle.empty()) curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
  // Together with the next line, a transfer that averages under 1 byte per second for
  // kStallSeconds is aborted.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, UpdateTransport::kStallSeconds);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorBuffer);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &sink);
  // The transfer-info callback, which checks the stop flag, only runs when progress is enabled.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "Zentavo updater");

  CURLcode code = curl_easy_perform(e);
  // These are checked before the curl code, because a refused chunk or header, a failed disk write
  // or a stop reaches curl_easy_perform only as a generic abort or write error.
  if (sink.tooLarge) return fail("the download is larger than " + sizeText(sink.maxBytes));
  if (!sink.writeError.empty()) return fail("cannot write the download: " + sink.writeError);
  if (sink.stop->load()) return fail("the transfer was stopped");
  if (code != CURLE_OK) {
    std::string text = curl_easy_strerror(code);
    if (errorBuffer[0] != '\0') text += ": " + std::string(errorBuffer);
    return fail(text);
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  // A non-200 final answer fails even though its body may already be in the string or file.
  if (status != 200) return fail("HTTP " + std::to_string(status));
  return success();
}

}  // namespace

UpdateTransport::UpdateTransport(std::string caBundle, const std::atomic<bool>& stop)
    : caBundle_(std::move(caBundle)), stop_(stop) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

Outcome<std::string> UpdateTransport::fetchText(const std::string& url, std::size_t maxBytes) const {
  std::string text;
  Sink sink;
  sink.maxBytes = maxBytes;
  sink.text = &text;
  sink.stop = &stop_;
  Status done = perform(caBundle_, url, sink);
  if (!done) return fail(done.error());
  return text;
}

Status UpdateTransport::download(const std::string& url, int fd, std::size_t maxBytes, const Progress& progress) const {
  Sink sink;
  sink.maxBytes = maxBytes;
  sink.fd = fd;
  sink.progress = &progress;
  sink.stop = &stop_;
  return perform(caBundle_, url, sink);
}

}  // namespace zentavo
