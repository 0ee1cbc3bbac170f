#include "ops/Operations.h"

namespace zentavo {

Status registerExternalOperations(Bridge& bridge, Launcher& launcher) {
  return bridge.registerHandler("openExternal", [&launcher](const Json& args, ReplyPtr reply) {
    launcher.openUri(args["path"].get<std::string>(), [reply](Status opened) {
      if (opened) {
        reply->resolve(nullptr);
      } else {
        reply->reject("openExternal: " + opened.error());
      }
    });
  });
}

}  // namespace zentavo
