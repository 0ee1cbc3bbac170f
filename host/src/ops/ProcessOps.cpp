#include "ops/Operations.h"

namespace zentavo {

Status registerProcessOperations(Bridge& bridge, std::function<void()> restart) {
  return bridge.registerHandler("restartApp", [restart = std::move(restart)](const Json&, ReplyPtr reply) {
    // The call never answers: the process ends. The reply is kept (deliberately never freed) so
    // the page does not see a failure while the window closes.
    new ReplyPtr(std::move(reply));
    restart();
  });
}

}  // namespace zentavo
