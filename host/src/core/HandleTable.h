#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zentavo {

// Request and body ids handed to the page for one HTTP transfer each. A request id lives from
// httpFetch until httpSend; a body id from httpSend until the body has ended or is cancelled.
// Ids are never reused within one run.
class HandleTable {
 public:
  using Key = std::uint64_t;  // the transfer behind an id

  std::uint64_t addRequest(Key key);
  // Removes the request id and answers its transfer.
  std::optional<Key> takeRequest(std::uint64_t requestId);

  std::uint64_t addBody(Key key);
  std::optional<Key> body(std::uint64_t bodyId) const;
  void releaseBody(std::uint64_t bodyId);

  // Drops every id (the page went away) and answers the transfers they named.
  std::vector<Key> clear();

  std::size_t openCount() const { return requests_.size() + bodies_.size(); }

 private:
  std::uint64_t nextId_ = 1;
  std::unordered_map<std::uint64_t, Key> requests_;
  std::unordered_map<std::uint64_t, Key> bodies_;
};

}  // namespace zentavo
