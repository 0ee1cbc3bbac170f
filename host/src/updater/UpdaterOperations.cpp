/*
 * Registers the page's two update operations on the bridge and turns Updater answers into reply
 * resolutions or rejections. Registration stops at the first failure. Both handlers keep a
 * reference to updater, so it has to outlive the bridge's use of them.
 */
#include "updater/UpdaterOperations.h"

namespace zentavo {

Status registerUpdaterOperations(Bridge& bridge, Updater& updater, ChannelSender channels,
                                 std::function<void(const std::string&)> installed) {
  auto status = bridge.registerHandler("checkForUpdate", [&updater](const Json&, ReplyPtr reply) {
    updater.check([reply](Outcome<Json> info) {
      if (info) {
        reply->resolve(std::move(info.value()));
      } else {
        reply->reject("checkForUpdate: " + info.error());
      }
    });
  });
  if (!status) return status;

  return bridge.registerHandler(
      "downloadAndInstallUpdate",
      [&updater, channels = std::move(channels), installed = std::move(installed)](const Json& args, ReplyPtr reply) {
        Updater::Event onEvent;
        // Progress goes to a channel only when the call names one and a sender was given.
        // Otherwise onEvent stays empty and Updater posts no events.
        if (args.contains("onEvent") && channels) {
          std::uint64_t channel = args["onEvent"].get<std::uint64_t>();
          onEvent = [channels, channel](Json message) { channels(channel, message); };
        }
        updater.downloadAndInstall(args["rid"].get<std::uint64_t>(), std::move(onEvent),
                                   [reply, installed](Outcome<std::string> program) {
                                     if (!program) {
                                       reply->reject("downloadAndInstallUpdate: " + program.error());
                                       return;
                                     }
                                     // The restart target is handed over before the page learns of
                                     // success.
                                     installed(program.value());
                                     reply->resolve(nullptr);
                                   });
      });
}

}  // namespace zentavo
