// A page message, as JSON text, through the whole allow-list: shape checks, scopes and the
// decoding of binary arguments. Every handler only records that it ran.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/Bridge.h"

namespace {

struct IgnoredReply final : zentavo::Reply {
  void resolve(zentavo::Json) override {}
  void reject(std::string) override {}
};

const std::string& downloads() {
  static const std::string dir = [] {
    auto path = std::filesystem::temp_directory_path() / ("zentavo-fuzz-" + std::to_string(::getpid())) / "Downloads";
    std::filesystem::create_directories(path / "sub");
    return path.string();
  }();
  return dir;
}

zentavo::Bridge& bridge() {
  static zentavo::Bridge* instance = [] {
    auto* b = new zentavo::Bridge(zentavo::ScopeContext{[]() -> zentavo::Outcome<std::string> { return downloads(); }});
    for (const auto& rule : zentavo::operationTable()) {
      if (!b->registerHandler(rule.op, [](zentavo::Json, zentavo::ReplyPtr reply) { reply->resolve(nullptr); })) {
        __builtin_trap();
      }
    }
    return b;
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses who calls; the rest is the message.
  zentavo::Caller caller{(data[0] & 1) != 0, (data[0] & 2) != 0};
  zentavo::Json message =
      zentavo::Json::parse(reinterpret_cast<const char*>(data + 1), reinterpret_cast<const char*>(data + size), nullptr,
                           false);
  if (message.is_discarded()) return 0;
  auto reply = std::make_shared<IgnoredReply>();
  bridge().dispatch(message, caller, reply);
  return 0;
}
