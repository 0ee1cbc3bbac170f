#pragma once

#include <functional>

#include "core/Bridge.h"
#include "http/HttpClient.h"
#include "http/HttpOps.h"
#include "platform/Platform.h"

namespace zentavo {

// Each operation family adds its handlers to the bridge; the allow-list itself is fixed in
// core/Bridge.cpp.
Status registerFileOperations(Bridge& bridge, const SystemPaths& paths, TaskPoster& mainThread);
Status registerHttpOperations(Bridge& bridge, HttpOps& http);
Status registerProcessOperations(Bridge& bridge, std::function<void()> restart);
Status registerExternalOperations(Bridge& bridge, Launcher& launcher);
Status registerCredentialOperations(Bridge& bridge, CredentialStore& store);

Json headersToJson(const HeaderList& headers);

}  // namespace zentavo
