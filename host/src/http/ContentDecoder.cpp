#include "http/ContentDecoder.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <vector>

namespace zentavo {

namespace {

class ZlibDecoder final : public ContentDecoder {
 public:
  // `gzip`: a gzip member; otherwise "deflate", which servers send as a zlib stream or, against
  // the standard but commonly, as a raw deflate stream (told apart by the zlib header).
  explicit ZlibDecoder(bool gzip) : gzip_(gzip) {}
  ~ZlibDecoder() override {
    if (started_) inflateEnd(&stream_);
  }

 protected:
  Outcome<Step> step(std::string_view input, char* out, std::size_t room) override {
    if (!started_) {
      if (!gzip_ && input.size() < 2) return Step{};  // wait for the header
      int windowBits = gzip_ ? 15 + 16 : (hasZlibHeader(input) ? 15 : -15);
      if (inflateInit2(&stream_, windowBits) != Z_OK) throw std::bad_alloc();
      started_ = true;
    }
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream_.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), 1u << 30));
    stream_.next_out = reinterpret_cast<Bytef*>(out);
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 1u << 30));
    const uInt inBefore = stream_.avail_in;
    const uInt outBefore = stream_.avail_out;
    int status = inflate(&stream_, Z_NO_FLUSH);
    Step result;
    result.consumed = inBefore - stream_.avail_in;
    result.produced = outBefore - stream_.avail_out;
    switch (status) {
      case Z_STREAM_END:
        result.ended = true;
        return result;
      case Z_OK:
        result.outputWaiting = stream_.avail_out == 0;
        return result;
      case Z_BUF_ERROR:  // no progress possible: more input needed
        return result;
      case Z_MEM_ERROR:
        throw std::bad_alloc();
      default:
        return fail(std::string(gzip_ ? "gzip" : "deflate") + " data is corrupt");
    }
  }

 private:
  static bool hasZlibHeader(std::string_view input) {
    auto cmf = static_cast<unsigned char>(input[0]);
    auto flg = static_cast<unsigned char>(input[1]);
    return (cmf & 0x0f) == 8 && (cmf * 256 + flg) % 31 == 0;
  }

  bool gzip_;
  bool started_ = false;
  z_stream stream_{};
};

class BrotliDecoder final : public ContentDecoder {
 public:
  BrotliDecoder() : state_(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {
    if (state_ == nullptr) throw std::bad_alloc();
  }
  ~BrotliDecoder() override { BrotliDecoderDestroyInstance(state_); }

 protected:
  Outcome<Step> step(std::string_view input, char* out, std::size_t room) override {
    std::size_t availableIn = input.size();
    const auto* nextIn = reinterpret_cast<const uint8_t*>(input.data());
    std::size_t availableOut = room;
    auto* nextOut = reinterpret_cast<uint8_t*>(out);
    auto status = BrotliDecoderDecompressStream(state_, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    Step result;
    result.consumed = input.size() - availableIn;
    result.produced = room - availableOut;
    switch (status) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        result.ended = true;
        return result;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        result.outputWaiting = true;
        return result;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return result;
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return fail("brotli data is corrupt");
    }
  }

 private:
  BrotliDecoderState* state_;
};

std::string lowerTrimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

Outcome<std::unique_ptr<ContentDecoder>> ContentDecoder::forCoding(std::string_view contentEncoding) {
  std::vector<std::string> codings;
  std::size_t start = 0;
  while (start <= contentEncoding.size()) {
    std::size_t comma = contentEncoding.find(',', start);
    std::string coding = lowerTrimmed(contentEncoding.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (!coding.empty() && coding != "identity") codings.push_back(std::move(coding));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (codings.empty()) return std::unique_ptr<ContentDecoder>();
  const std::string shown(contentEncoding.substr(0, 100));
  if (codings.size() > 1) return fail("the response body has more than one content coding: " + shown);
  const std::string& coding = codings.front();
  if (coding == "gzip" || coding == "x-gzip") return std::unique_ptr<ContentDecoder>(new ZlibDecoder(true));
  if (coding == "deflate") return std::unique_ptr<ContentDecoder>(new ZlibDecoder(false));
  if (coding == "br") return std::unique_ptr<ContentDecoder>(new BrotliDecoder());
  return fail("the response body has a content coding this program cannot decode: " + shown);
}

void ContentDecoder::feed(std::string_view bytes) {
  if (ended_) return;
  needsInput_ = false;
  if (offset_ == input_.size()) {
    input_.clear();
    offset_ = 0;
  }
  input_.append(bytes);
}

Outcome<std::string> ContentDecoder::take(std::size_t limit) {
  std::string out(limit, '\0');
  std::size_t produced = 0;
  while (produced < limit && hasPending()) {
    auto result = step(std::string_view(input_).substr(offset_), out.data() + produced, limit - produced);
    if (!result) return fail(result.error());
    const Step& done = result.value();
    offset_ += done.consumed;
    produced += done.produced;
    outputWaiting_ = done.outputWaiting;
    if (done.ended) {
      ended_ = true;
      input_.clear();
      offset_ = 0;
    }
    if (done.consumed == 0 && done.produced == 0 && !done.ended) {
      needsInput_ = true;
      break;
    }
  }
  if (offset_ == input_.size()) {
    input_.clear();
    offset_ = 0;
  }
  out.resize(produced);
  return out;
}

}  // namespace zentavo
