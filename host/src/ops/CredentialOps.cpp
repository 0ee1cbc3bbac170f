/*
 * Registers readCredential, writeCredential and removeCredential. Each passes the page's name (and
 * text) to the credential store and turns the store's callback outcome into the bridge reply.
 */
#include "ops/Operations.h"

namespace zentavo {

// Stops at the first registration that fails and returns its status. The store is captured by
// reference and must outlive the handlers.
Status registerCredentialOperations(Bridge& bridge, CredentialStore& store) {
  auto status = bridge.registerHandler("readCredential", [&store](const Json& args, ReplyPtr reply) {
    store.read(args["name"].get<std::string>(), [reply](Outcome<std::optional<std::string>> record) {
      if (!record) {
        reply->reject("readCredential: " + record.error());
      } else if (record.value()) {
        reply->resolve(*record.value());
      } else {
        reply->resolve(nullptr);
      }
    });
  });
  if (!status) return status;

  status = bridge.registerHandler("writeCredential", [&store](const Json& args, ReplyPtr reply) {
    store.write(args["name"].get<std::string>(), args["text"].get<std::string>(), [reply](Status written) {
      if (written) {
        reply->resolve(nullptr);
      } else {
        reply->reject("writeCredential: " + written.error());
      }
    });
  });
  if (!status) return status;

  return bridge.registerHandler("removeCredential", [&store](const Json& args, ReplyPtr reply) {
    store.remove(args["name"].get<std::string>(), [reply](Status removed) {
      if (removed) {
        reply->resolve(nullptr);
      } else {
        reply->reject("removeCredential: " + removed.error());
      }
    });
  });
}

}  // namespace zentavo
