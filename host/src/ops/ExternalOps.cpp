/*
 * Registers openExternal. It vets the page's path with externalUrlToOpen and rejects without
 * launching when that fails; otherwise it reports the launcher's outcome.
 */
#include "core/ExternalUrl.h"
#include "ops/Operations.h"

namespace zentavo {

Status registerExternalOperations(Bridge& bridge, Launcher& launcher) {
  return bridge.registerHandler("openExternal", [&launcher](const Json& args, ReplyPtr reply) {
    auto url = externalUrlToOpen(args["path"].get<std::string>());
    if (!url) {
      reply->reject("openExternal: " + url.error());
      return;
    }
    // The callback holds the reply until the launcher answers.
    launcher.openUri(url.value(), [reply](Status opened) {
      if (opened) {
        reply->resolve(nullptr);
      } else {
        reply->reject("openExternal: " + opened.error());
      }
    });
  });
}

}  // namespace zentavo
