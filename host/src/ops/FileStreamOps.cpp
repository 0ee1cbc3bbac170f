/*
 * Handles the page's streamed Downloads files. Opening, appending and closing each run on the
 * serial file writer, so they happen in the order they were asked for, and each answer is posted
 * back to the main loop. onWriter wraps a piece of work into a writer job plus a main-loop reply.
 * appendToDownloadsFile does the same for appends that come with a plain callback instead of a
 * bridge reply.
 */
#include <memory>
#include <string>

#include "ops/Operations.h"

namespace zentavo {

namespace {

// Runs `work` on the file writer (after the writes queued before it) and answers on the main loop.
void onWriter(SerialWorker& writer, TaskPoster& mainThread, const ReplyPtr& reply, const std::string& op,
              std::function<Outcome<Json>()> work) {
  // The reply and the operation name are copied into the job so they stay valid after the handler
  // returns.
  std::function<void()> job = [&mainThread, reply, op, work = std::move(work)]() mutable {
    Outcome<Json> answer = work();
    work = nullptr;  // appended bytes are not kept while the answer waits for the main loop
    // The outcome is moved into the posted task, so the reply is settled on the main loop rather
    // than on the writer thread.
    mainThread.post([answer = std::move(answer), reply, op] {
      if (answer) {
        reply->resolve(answer.value());
      } else {
        reply->reject(op + ": " + answer.error());
      }
    });
  };
  Status queued = writer.submit(job);
  if (!queued) reply->reject(op + ": " + queued.error());
}

}  // namespace

void appendToDownloadsFile(FileStreams& streams, SerialWorker& writer, TaskPoster& mainThread, std::uint64_t handle,
                           std::string bytes, std::function<void(Status)> done) {
  // done sits behind a shared pointer because both the job and the refused path below may need to
  // call it after the job has been handed to the writer.
  auto finished = std::make_shared<std::function<void(Status)>>(std::move(done));
  std::function<void()> job = [&streams, &mainThread, handle, bytes = std::move(bytes), finished]() mutable {
    Status written = streams.append(handle, bytes);
    bytes = std::string();  // the appended bytes are not kept while the answer waits for the main loop
    mainThread.post([written = std::move(written), finished] { (*finished)(written); });
  };
  Status queued = writer.submit(job);
  // A refused job reports the writer's error through done straight away, on the calling thread.
  if (!queued) (*finished)(queued);
}

Status registerFileStreamOperations(Bridge& bridge, const SystemPaths& paths, FileStreams& streams, SerialWorker& writer,
                                    TaskPoster& mainThread) {
  auto status = bridge.registerHandler("openDownloadsFile", [&](const Json& args, ReplyPtr reply) {
    // Only "create" and "replace" are accepted; anything else is rejected before the folder is
    // looked up or the writer is touched.
    const auto& mode = args["mode"].get_ref<const std::string&>();
    if (mode != "create" && mode != "replace") {
      reply->reject("openDownloadsFile: argument 'mode' must be \"create\" or \"replace\"");
      return;
    }
    auto root = paths.downloadsDir();
    if (!root) {
      reply->reject("openDownloadsFile: " + root.error());
      return;
    }
    onWriter(writer, mainThread, reply, "openDownloadsFile",
             [&streams, root = root.value(), path = args["path"].get<std::string>(), replace = mode == "replace"]()
                 -> Outcome<Json> {
               auto opened = streams.open(root, path, replace);
               if (!opened) return fail(opened.error());
               // An existing file is an answer, not an error: the page gets {"exists": true}
               // instead of a handle.
               if (opened.value().exists) return Json{{"exists", true}};
               return Json{{"handle", opened.value().handle}};
             });
  });
  if (!status) return status;

  status = bridge.registerHandler("appendDownloadsFile", [&](Json args, ReplyPtr reply) {
    auto handle = args["handle"].get<std::uint64_t>();
    Bytes bytes = std::move(static_cast<Bytes&>(args["contents"].get_binary()));
    onWriter(writer, mainThread, reply, "appendDownloadsFile",
             [&streams, handle, bytes = std::move(bytes)]() -> Outcome<Json> {
               Status written =
                   streams.append(handle, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
               if (!written) return fail(written.error());
               return Json(nullptr);
             });
  });
  if (!status) return status;

  return bridge.registerHandler("closeDownloadsFile", [&](const Json& args, ReplyPtr reply) {
    auto handle = args["handle"].get<std::uint64_t>();
    // The close is queued behind earlier appends, so it does not overtake writes the page asked
    // for first.
    onWriter(writer, mainThread, reply, "closeDownloadsFile", [&streams, handle]() -> Outcome<Json> {
      Status closed = streams.close(handle);
      if (!closed) return fail(closed.error());
      return Json(nullptr);
    });
  });
}

}  // namespace zentavo
