#include "ops/Operations.h"

namespace zentavo {

Status registerProcessOperations(Bridge& bridge, std::function<void()> restart) {
  return bridge.registerHandler("restartApp", [restart = std::move(restart)](const Json&, ReplyPtr) {
    // The call never answers: the process ends.
    restart();
  });
}

}  // namespace zentavo
