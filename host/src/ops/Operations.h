#pragma once

#include <functional>

#include "core/Bridge.h"
#include "core/FileStreams.h"
#include "core/SerialWorker.h"
#include "core/TaskPoster.h"
#include "http/HttpExchanges.h"
#include "platform/Platform.h"

namespace zentavo {

// Each operation family adds its handlers to the bridge; the allow-list itself is fixed in
// core/Bridge.cpp.
Status registerFileOperations(Bridge& bridge, const SystemPaths& paths, SerialWorker& writer, TaskPoster& mainThread);
Status registerFileStreamOperations(Bridge& bridge, const SystemPaths& paths, FileStreams& streams, SerialWorker& writer,
                                    TaskPoster& mainThread);
// Appends `bytes` to the open file `handle` on the file writer, after the writes queued before it;
// `done` runs on the main loop with the outcome (also when the queue refuses the job).
void appendToDownloadsFile(FileStreams& streams, SerialWorker& writer, TaskPoster& mainThread, std::uint64_t handle,
                           std::string bytes, std::function<void(Status)> done);
Status registerHttpOperations(Bridge& bridge, HttpExchanges& http);
Status registerProcessOperations(Bridge& bridge, std::function<void()> restart);
Status registerExternalOperations(Bridge& bridge, Launcher& launcher);
Status registerCredentialOperations(Bridge& bridge, CredentialStore& store);

Json headersToJson(const HeaderList& headers);

}  // namespace zentavo
