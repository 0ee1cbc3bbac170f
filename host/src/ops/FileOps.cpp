#include <thread>

#include "core/Scopes.h"
#include "ops/Operations.h"

namespace zentavo {

Status registerFileOperations(Bridge& bridge, const SystemPaths& paths, TaskPoster& mainThread) {
  auto status = bridge.registerHandler("resolveDownloadDir",
                                       [&paths](const Json&, ReplyPtr reply) { reply->resolve(paths.downloadsDir()); });
  if (!status) return status;

  status = bridge.registerHandler("joinPath", [&paths](const Json& args, ReplyPtr reply) {
    reply->resolve(paths.joinPath(args["paths"].get<std::vector<std::string>>()));
  });
  if (!status) return status;

  return bridge.registerHandler("writeTextFile", [&paths, &mainThread](const Json& args, ReplyPtr reply) {
    std::string root = paths.downloadsDir();
    std::string path = args["path"].get<std::string>();
    const auto& binary = args["contents"].get_binary();
    std::string bytes(binary.begin(), binary.end());
    std::thread([&mainThread, root = std::move(root), path = std::move(path), bytes = std::move(bytes),
                 reply = std::move(reply)]() mutable {
      Status written = writeFileInside(root, path, bytes);
      mainThread.post([written = std::move(written), reply = std::move(reply)] {
        if (written) {
          reply->resolve(nullptr);
        } else {
          reply->reject("writeTextFile: " + written.error());
        }
      });
    }).detach();
  });
}

}  // namespace zentavo
