/*
 * Registers the file operations: the Downloads folder, path joining, and writeTextFile.
 * writeTextFile checks the folder on the main loop, writes on the serial file writer and answers
 * on the main loop.
 */
#include "core/Scopes.h"
#include "ops/Operations.h"

namespace zentavo {

Status registerFileOperations(Bridge& bridge, const SystemPaths& paths, SerialWorker& writer, TaskPoster& mainThread) {
  auto status = bridge.registerHandler("resolveDownloadDir", [&paths](const Json&, ReplyPtr reply) {
    auto folder = paths.downloadsDir();
    if (folder) {
      reply->resolve(folder.value());
    } else {
      reply->reject("resolveDownloadDir: " + folder.error());
    }
  });
  if (!status) return status;

  status = bridge.registerHandler("joinPath", [&paths](const Json& args, ReplyPtr reply) {
    reply->resolve(paths.joinPath(args["paths"].get<std::vector<std::string>>()));
  });
  if (!status) return status;

  // The arguments are taken by value so the binary contents can be moved out instead of copied.
  return bridge.registerHandler("writeTextFile", [&paths, &writer, &mainThread](Json args, ReplyPtr reply) {
    auto root = paths.downloadsDir();
    if (!root) {
      reply->reject("writeTextFile: " + root.error());
      return;
    }
    std::string path = args["path"].get<std::string>();
    Bytes bytes = std::move(static_cast<Bytes&>(args["contents"].get_binary()));
    // The job owns the folder, path, bytes and reply. mainThread is captured by reference and must
    // outlive every queued job.
    std::function<void()> job = [&mainThread, root = std::move(root.value()), path = std::move(path),
                                 bytes = std::move(bytes), reply]() mutable {
      Status written =
          writeFileInside(root, path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
      Bytes().swap(bytes);  // the contents are not kept while the answer waits for the main loop
      mainThread.post([written = std::move(written), reply = std::move(reply)] {
        if (written) {
          reply->resolve(nullptr);
        } else {
          reply->reject("writeTextFile: " + written.error());
        }
      });
    };
    // If the writer refuses the job, the reply is rejected at once and nothing is written.
    Status queued = writer.submit(job);
    if (!queued) reply->reject("writeTextFile: " + queued.error());
  });
}

}  // namespace zentavo
