#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "http/ContentDecoder.h"

namespace zentavo {
namespace {

// windowBits as deflateInit2 takes them: 15 + 16 gzip, 15 zlib, -15 raw deflate.
std::string zlibCompressed(const std::string& text, int windowBits) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, text.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string brotliCompressed(const std::string& text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

std::string compressed(const std::string& coding, const std::string& text) {
  if (coding == "br") return brotliCompressed(text);
  if (coding == "deflate") return zlibCompressed(text, 15);
  if (coding == "deflate (raw)") return zlibCompressed(text, -15);
  return zlibCompressed(text, 15 + 16);
}

std::string sampleText() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "{\"doc\":" + std::to_string(i * 7919 % 10007) + ",\"name\":\"größe\"}\n";
  return text;
}

// Feeds the body in network-sized pieces, taking output in steps of `room` the way the HTTP
// client does: new input only once the decoder has given all output of the last.
std::string decodeInSteps(ContentDecoder& decoder, const std::string& body, std::size_t piece, std::size_t room) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += piece) {
    decoder.feed(std::string_view(body).substr(at, piece));
    while (decoder.hasPending()) {
      auto taken = decoder.take(room);
      EXPECT_TRUE(taken.ok()) << taken.error();
      if (!taken.ok()) return out;
      EXPECT_LE(taken.value().size(), room);
      out += taken.value();
    }
  }
  return out;
}

TEST(ContentDecoder, DecodesEachCodingWhateverThePiecesAndRoom) {
  const std::string text = sampleText();
  for (std::string coding : {"gzip", "x-gzip", "deflate", "deflate (raw)", "br"}) {
    std::string body = compressed(coding == "x-gzip" ? "gzip" : coding, text);
    for (auto [piece, room] : {std::pair<std::size_t, std::size_t>{1, 7}, {16384, 1}, {16384, 65536}, {body.size(), 1 << 20}}) {
      auto decoder = ContentDecoder::forCoding(coding == "deflate (raw)" ? " Deflate " : coding);
      ASSERT_TRUE(decoder.ok() && decoder.value()) << coding;
      std::string decoded = decodeInSteps(*decoder.value(), body, piece, room);
      EXPECT_TRUE(decoded == text) << coding << " piece " << piece << " room " << room << ": " << decoded.size() << " of "
                                   << text.size() << " bytes";
    }
  }
}

// A few compressed bytes that stand for a great deal of output give it only as room is made.
TEST(ContentDecoder, ABombGivesNoMoreThanTheRoomAtATime) {
  const std::string zeros(64 * 1024 * 1024, '\0');
  for (std::string coding : {"gzip", "br"}) {
    std::string bomb = compressed(coding, zeros);
    ASSERT_LT(bomb.size(), 100u * 1024) << coding;
    auto decoder = ContentDecoder::forCoding(coding);
    ASSERT_TRUE(decoder.ok());
    decoder.value()->feed(bomb);
    auto first = decoder.value()->take(4096);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value().size(), 4096u) << coding;
    EXPECT_TRUE(decoder.value()->hasPending()) << coding;
    std::size_t total = first.value().size();
    while (decoder.value()->hasPending()) {
      auto next = decoder.value()->take(1 << 20);
      ASSERT_TRUE(next.ok());
      ASSERT_LE(next.value().size(), 1u << 20);
      if (next.value().empty()) break;
      total += next.value().size();
    }
    EXPECT_EQ(total, zeros.size()) << coding;
  }
}

TEST(ContentDecoder, CodingsItCannotDecodeAndCorruptBodiesFail) {
  for (const char* none : {"", "identity", " IDENTITY "}) {
    auto decoder = ContentDecoder::forCoding(none);
    ASSERT_TRUE(decoder.ok()) << none;
    EXPECT_EQ(decoder.value(), nullptr) << none;
  }
  for (const char* refused : {"zstd", "compress", "gzip, br", "gzip, gzip"}) {
    auto decoder = ContentDecoder::forCoding(refused);
    ASSERT_FALSE(decoder.ok()) << refused;
    EXPECT_NE(decoder.error().find(refused), std::string::npos) << decoder.error();
  }
  for (std::string coding : {"gzip", "br"}) {
    auto decoder = ContentDecoder::forCoding(coding);
    ASSERT_TRUE(decoder.ok());
    decoder.value()->feed("this is not " + coding + " data at all, not even close");
    auto taken = decoder.value()->take(1024);
    ASSERT_FALSE(taken.ok()) << coding;
    EXPECT_EQ(taken.error(), (coding == "br" ? "brotli" : coding) + " data is corrupt");
  }
}

TEST(ContentDecoder, DataAfterTheEndOfTheStreamIsIgnored) {
  auto decoder = ContentDecoder::forCoding("gzip");
  ASSERT_TRUE(decoder.ok());
  decoder.value()->feed(compressed("gzip", "hello") + "trailing junk");
  auto taken = decoder.value()->take(1024);
  ASSERT_TRUE(taken.ok()) << taken.error();
  EXPECT_EQ(taken.value(), "hello");
  EXPECT_FALSE(decoder.value()->hasPending());
}

}  // namespace
}  // namespace zentavo
