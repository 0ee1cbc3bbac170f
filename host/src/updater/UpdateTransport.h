#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Outcome.h"

namespace zentavo {

// Blocking HTTPS requests for the updater, run on its worker thread. Only https is spoken, also
// after redirects; certificates and host names are checked; a transfer that moves no byte for
// kStallSeconds or grows past its size cap is stopped, as is every transfer once `stop` is set.
class UpdateTransport {
 public:
  static constexpr long kStallSeconds = 60;

  // `caBundle`: PEM certificates to trust instead of the default store (empty: the default).
  explicit UpdateTransport(std::string caBundle, const std::atomic<bool>& stop);

  // The body of a 200 answer, at most `maxBytes`.
  Outcome<std::string> fetchText(const std::string& url, std::size_t maxBytes) const;

  // Streams the body of a 200 answer into `fd`. `progress` gets (bytes just written, the
  // announced length when there is one).
  using Progress = std::function<void(std::size_t, std::optional<std::uint64_t>)>;
  Status download(const std::string& url, int fd, std::size_t maxBytes, const Progress& progress) const;

 private:
  std::string caBundle_;
  const std::atomic<bool>& stop_;
};

}  // namespace zentavo
