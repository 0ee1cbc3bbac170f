#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/Outcome.h"

namespace zentavo {

using Json = nlohmann::json;

// The answer to one page call. Exactly one of resolve/reject is used.
class Reply {
 public:
  virtual ~Reply() = default;
  virtual void resolve(Json value) = 0;
  virtual void reject(std::string text) = 0;
};
using ReplyPtr = std::shared_ptr<Reply>;

// Receives arguments already checked against the operation's shape and scope. A handler may take
// them by value and move large values (bodies, file contents) out.
using Handler = std::function<void(Json args, ReplyPtr reply)>;

enum class ArgType {
  Id,            // positive integer handle
  OptionalId,    // positive integer handle, or absent/null (left out of the checked arguments)
  Text,          // text up to 64 KiB
  LongText,      // text up to 1 MiB (credential contents)
  TextList,      // list of texts
  Bytes,         // base64 text, list of byte values or an index-keyed byte object; decoded to binary
  FetchRequest,  // { method, url, headers: [[name, value]...], data: bytes | null }
};

enum class Scope {
  None,
  HttpUrl,        // clientConfig.url must be http or https
  HttpHandle,     // an id handed out by an earlier HTTP call
  DownloadsFolder,  // answers the Downloads folder, which must be usable
  DownloadsFile,  // path must lie inside the user's Downloads folder
  FileHandle,     // a handle handed out by openDownloadsFile
  ExternalUrl,    // path must match the external URL pattern
  Credential,     // a record of the credential store
  Process,        // the host process itself
  Update,         // the configured update endpoint and the installed program
};

struct ArgRule {
  const char* name;
  ArgType type;
};

struct OperationRule {
  std::string_view op;
  std::vector<ArgRule> args;
  Scope scope;
  // Only while the user is acting on the page (a click or a key press just happened).
  bool needsUserGesture = false;
};

// Every operation the page may call. Anything not listed here is refused.
const std::vector<OperationRule>& operationTable();
const OperationRule* findOperation(std::string_view op);

struct ScopeContext {
  std::function<Outcome<std::string>()> downloadsDir;
};

// Who made a call, as the window established it (never as the message claims it).
struct Caller {
  bool fromApplicationPage = false;  // the top frame of the main view, on the embedded origin
  bool userGesture = false;          // the user was acting on the page when the call was made
};

// Checks the argument object against the rule and answers it normalised: Bytes become JSON
// binary values, a FetchRequest gets all its fields.
[[nodiscard]] Outcome<Json> checkArguments(const OperationRule& rule, const Json& args);
[[nodiscard]] Status checkScope(const OperationRule& rule, const Json& args, const ScopeContext& context);

// Accepts a message { op, args } from the page, applies the table and runs the handler.
class Bridge {
 public:
  explicit Bridge(ScopeContext context) : context_(std::move(context)) {}

  [[nodiscard]] Status registerHandler(std::string_view op, Handler handler);

  // Every failure, including an exception thrown by a handler, rejects only this call.
  void dispatch(const Json& message, const Caller& caller, const ReplyPtr& reply) const noexcept;

 private:
  void route(const Json& message, const Caller& caller, const ReplyPtr& reply) const;

  ScopeContext context_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace zentavo
