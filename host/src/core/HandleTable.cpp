#include "core/HandleTable.h"

namespace zentavo {

std::uint64_t HandleTable::addRequest(Key key) {
  std::uint64_t id = nextId_++;
  requests_.emplace(id, key);
  return id;
}

std::optional<HandleTable::Key> HandleTable::takeRequest(std::uint64_t requestId) {
  auto found = requests_.find(requestId);
  if (found == requests_.end()) return std::nullopt;
  Key key = found->second;
  requests_.erase(found);
  return key;
}

std::uint64_t HandleTable::addBody(Key key) {
  std::uint64_t id = nextId_++;
  bodies_.emplace(id, key);
  return id;
}

std::optional<HandleTable::Key> HandleTable::body(std::uint64_t bodyId) const {
  auto found = bodies_.find(bodyId);
  if (found == bodies_.end()) return std::nullopt;
  return found->second;
}

void HandleTable::releaseBody(std::uint64_t bodyId) { bodies_.erase(bodyId); }

std::vector<HandleTable::Key> HandleTable::clear() {
  std::vector<Key> keys;
  keys.reserve(openCount());
  for (const auto& [id, key] : requests_) keys.push_back(key);
  for (const auto& [id, key] : bodies_) keys.push_back(key);
  requests_.clear();
  bodies_.clear();
  return keys;
}

}  // namespace zentavo
