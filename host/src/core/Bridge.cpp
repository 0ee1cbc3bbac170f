/*
 * Checks calls from the page and routes them to registered host handlers. dispatch wraps route so
 * that any exception becomes a rejection of that one call. route checks the caller and finds the
 * operation both in the fixed table and among the registered handlers, then checks the user
 * gesture. checkArguments then normalises each argument by its ArgType, and checkScope tests the
 * normalised values against the operation's Scope, so handlers only see arguments that passed both
 * checks.
 */
#include "core/Bridge.h"

#include <algorithm>
#include <limits>

#include "core/Base64.h"
#include "core/Scopes.h"

namespace zentavo {

namespace {

constexpr std::size_t kMaxText = 64 * 1024;
constexpr std::size_t kMaxLongText = 1024 * 1024;
constexpr std::size_t kMaxUrl = 1024 * 1024;
constexpr std::size_t kMaxListItems = 256;
constexpr std::size_t kMaxHeaders = 512;
// Decoded byte limit, shared by the base64, list and object forms.
constexpr std::size_t kMaxBytes = 256 * 1024 * 1024;
// 2^53 - 1 is the largest integer a JavaScript number holds exactly, so an id survives the trip to
// the page unchanged.
constexpr std::uint64_t kMaxId = (std::uint64_t{1} << 53) - 1;

std::string quoted(std::string_view name) { return "argument '" + std::string(name) + "'"; }

// Accepts an integer JSON number, or a float with no fraction, from 1 to kMaxId; e.g. 3.0 gives 3,
// while 0, -2, 2.5 and 2^53 fail.
Outcome<std::uint64_t> readId(const Json& value, std::string_view name) {
  if (value.is_number_unsigned() || value.is_number_integer()) {
    // Negative signed values fail here, before the value is read as unsigned.
    if (value.is_number_integer() && value.get<std::int64_t>() < 1)
      return fail(quoted(name) + " must be a positive integer id");
    auto id = value.get<std::uint64_t>();
    if (id < 1 || id > kMaxId) return fail(quoted(name) + " must be a positive integer id");
    return id;
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    // The round trip through uint64_t tests for a fraction: 2.5 turns into 2, which differs from
    // 2.5, so it fails.
    if (d >= 1 && d <= static_cast<double>(kMaxId) && d == static_cast<double>(static_cast<std::uint64_t>(d))) {
      return static_cast<std::uint64_t>(d);
    }
  }
  return fail(quoted(name) + " must be a positive integer id");
}

Outcome<std::string> readText(const Json& value, std::string_view name, std::size_t limit) {
  if (!value.is_string()) return fail(quoted(name) + " must be a text");
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() > limit) return fail(quoted(name) + " is too long (at most " + std::to_string(limit) + " bytes)");
  return text;
}

// Same rule as readId for the range 0 to 255: 65 and 65.0 give 65, while 65.5, -1 and 256 fail.
bool readByte(const Json& value, std::uint8_t& out) {
  if (value.is_number_unsigned() || value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    if (v < 0 || v > 255) return false;
    out = static_cast<std::uint8_t>(v);
    return true;
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    if (d < 0 || d > 255 || d != static_cast<double>(static_cast<int>(d))) return false;
    out = static_cast<std::uint8_t>(d);
    return true;
  }
  return false;
}

// Turns each accepted byte shape into one JSON binary value; the size limit is checked before any
// large allocation or decode.
Outcome<Json> readBytes(const Json& value, std::string_view name) {
  const std::string shapeError = quoted(name) + " must be base64 text, a list of byte values or a byte array";
  Json::binary_t bytes;
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    // Padding stands for no byte: a text of exactly kMaxBytes ends in "=" or "==".
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    // Base64 yields 3 bytes per 4 characters, less one per trailing '='; e.g. 8 characters ending
    // "==" give 6 - 2 = 4 bytes. The min stops the subtraction wrapping for texts under 4
    // characters, such as "=".
    const std::size_t decodedSize = text.size() / 4 * 3;
    if (decodedSize - std::min(padding, decodedSize) > kMaxBytes) return fail(quoted(name) + " is too large");
    auto decoded = base64DecodeBytes(text);
    if (!decoded) return fail(quoted(name) + " is not valid base64 text");
    bytes = std::move(*decoded);
  } else if (value.is_array()) {
    if (value.size() > kMaxBytes) return fail(quoted(name) + " is too large");
    bytes.reserve(value.size());
    for (const auto& item : value) {
      std::uint8_t b = 0;
      if (!readByte(item, b)) return fail(quoted(name) + " must hold byte values 0 to 255");
      bytes.push_back(b);
    }
  } else if (value.is_object()) {
    // A Uint8Array arrives as an object keyed "0", "1", ...
    if (value.size() > kMaxBytes) return fail(quoted(name) + " is too large");
    bytes.resize(value.size());
    for (const auto& [key, item] : value.items()) {
      std::size_t index = 0;
      std::size_t used = 0;
      try {
        // stoul throws on a key that is not a number or does not fit; used then rejects a key with
        // trailing text, such as "1a".
        index = std::stoul(key, &used);
      } catch (const std::exception&) {
        return fail(shapeError);
      }
      std::uint8_t b = 0;
      if (used != key.size() || index >= bytes.size() || !readByte(item, b)) return fail(shapeError);
      bytes[index] = b;
    }
  } else {
    return fail(shapeError);
  }
  return Json::binary(std::move(bytes));
}

// True for a non-empty text made only of HTTP token characters: letters, digits and the listed
// symbols.
bool isToken(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!ok) return false;
  }
  return true;
}

// Rebuilds the request from method, url, headers and data only, so any other field the page sends
// is dropped; headers always comes out as a list and data as binary or null.
Outcome<Json> readFetchRequest(const Json& value, std::string_view name) {
  if (!value.is_object()) return fail(quoted(name) + " must be an object");
  Json out = Json::object();

  if (!value.contains("method")) return fail(quoted("clientConfig.method") + " is missing");
  auto method = readText(value["method"], "clientConfig.method", 32);
  if (!method) return fail(method.error());
  if (!isToken(method.value())) return fail(quoted("clientConfig.method") + " is not a valid HTTP method");
  out["method"] = method.value();

  if (!value.contains("url")) return fail(quoted("clientConfig.url") + " is missing");
  auto url = readText(value["url"], "clientConfig.url", kMaxUrl);
  if (!url) return fail(url.error());
  out["url"] = url.value();

  Json headers = Json::array();
  if (value.contains("headers") && !value["headers"].is_null()) {
    const Json& list = value["headers"];
    if (!list.is_array()) return fail(quoted("clientConfig.headers") + " must be a list of [name, value] pairs");
    if (list.size() > kMaxHeaders) return fail(quoted("clientConfig.headers") + " has too many entries");
    for (const auto& pair : list) {
      // Each entry must be a list of exactly two texts.
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return fail(quoted("clientConfig.headers") + " must be a list of [name, value] pairs");
      }
      const auto& headerName = pair[0].get_ref<const std::string&>();
      const auto& headerValue = pair[1].get_ref<const std::string&>();
      if (!isToken(headerName) || headerName.size() > 1024) {
        return fail("header name is not valid: " + headerName.substr(0, 100));
      }
      // Values with CR, LF or NUL are refused; the view is built with an explicit length of 3
      // because a plain literal would end at the NUL and never search for it.
      if (headerValue.size() > kMaxText ||
          headerValue.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        return fail("header value is not valid for " + headerName);
      }
      headers.push_back(Json::array({headerName, headerValue}));
    }
  }
  out["headers"] = std::move(headers);

  if (!value.contains("data") || value["data"].is_null()) {
    out["data"] = nullptr;
  } else {
    auto data = readBytes(value["data"], "clientConfig.data");
    if (!data) return fail(data.error());
    out["data"] = std::move(data.value());
  }
  return out;
}

// OptionalId is read like Id here, because checkArguments has already skipped it when it is absent
// or null.
Outcome<Json> readArgument(const Json& value, const ArgRule& rule) {
  switch (rule.type) {
    case ArgType::Id:
    case ArgType::OptionalId: {
      auto id = readId(value, rule.name);
      if (!id) return fail(id.error());
      return Json(id.value());
    }
    case ArgType::Text:
    case ArgType::LongText: {
      auto text = readText(value, rule.name, rule.type == ArgType::Text ? kMaxText : kMaxLongText);
      if (!text) return fail(text.error());
      return Json(text.value());
    }
    case ArgType::TextList: {
      if (!value.is_array()) return fail(quoted(rule.name) + " must be a list of texts");
      if (value.size() > kMaxListItems) return fail(quoted(rule.name) + " has too many entries");
      for (const auto& item : value) {
        auto text = readText(item, rule.name, kMaxText);
        if (!text) return fail(quoted(rule.name) + " must be a list of texts");
      }
      // The list is answered unchanged once every item has passed.
      return value;
    }
    case ArgType::Bytes:
      return readBytes(value, rule.name);
    case ArgType::FetchRequest:
      return readFetchRequest(value, rule.name);
  }
  return fail("unknown argument type");
}

}  // namespace

// Built once, on first use, as a function-local static; entries without a fourth field keep
// needsUserGesture false, so only openExternal needs a gesture.
const std::vector<OperationRule>& operationTable() {
  constexpr bool kUserGesture = true;
  // clang-format off
  static const std::vector<OperationRule> kTable = {
    // operation             arguments                                                scope                 user gesture
    {"httpFetch",           {{"clientConfig", ArgType::FetchRequest}},                Scope::HttpUrl},
    {"httpSend",            {{"rid", ArgType::Id}},                                   Scope::HttpHandle},
    {"httpReadBody",        {{"rid", ArgType::Id}},                                   Scope::HttpHandle},
    {"httpCancelBody",      {{"rid", ArgType::Id}},                                   Scope::HttpHandle},
    {"httpCancelRequest",   {{"rid", ArgType::Id}},                                   Scope::HttpHandle},
    {"resolveDownloadDir",  {},                                                       Scope::DownloadsFolder},
    {"joinPath",            {{"paths", ArgType::TextList}},                           Scope::None},
    {"writeTextFile",       {{"path", ArgType::Text}, {"contents", ArgType::Bytes}},  Scope::DownloadsFile},
    {"openDownloadsFile",   {{"path", ArgType::Text}, {"mode", ArgType::Text}},        Scope::DownloadsFile},
    {"appendDownloadsFile", {{"handle", ArgType::Id}, {"contents", ArgType::Bytes}},  Scope::FileHandle},
    {"closeDownloadsFile",  {{"handle", ArgType::Id}},                                Scope::FileHandle},
    {"openExternal",        {{"path", ArgType::Text}},                                Scope::ExternalUrl,   kUserGesture},
    {"readCredential",      {{"name", ArgType::Text}},                                Scope::Credential},
    {"writeCredential",     {{"name", ArgType::Text}, {"text", ArgType::LongText}},   Scope::Credential},
    {"removeCredential",    {{"name", ArgType::Text}},                                Scope::Credential},
    {"restartApp",          {},                                                       Scope::Process},
    {"checkForUpdate",      {},                                                       Scope::Update},
    {"downloadAndInstallUpdate", {{"rid", ArgType::Id}, {"onEvent", ArgType::OptionalId}}, Scope::Update},
  };
  // clang-format on
  return kTable;
}

// Linear, case-sensitive match on the exact name; the pointer stays valid for the rest of the
// program since the table is static.
const OperationRule* findOperation(std::string_view op) {
  for (const auto& rule : operationTable()) {
    if (rule.op == op) return &rule;
  }
  return nullptr;
}

// Null args count as an empty object, so an operation without arguments accepts a missing args.
// Only the names in the rule are copied to the result, so extra fields in the page's object never
// reach a handler, and rule order decides which error is reported first.
Outcome<Json> checkArguments(const OperationRule& rule, const Json& args) {
  if (!args.is_null() && !args.is_object()) return fail("arguments must be an object");
  Json out = Json::object();
  for (const auto& arg : rule.args) {
    // A null value counts as absent: it fails unless the rule is OptionalId, which is then left
    // out of the result.
    if (args.is_null() || !args.contains(arg.name) || args[arg.name].is_null()) {
      if (arg.type == ArgType::OptionalId) continue;
      return fail(quoted(arg.name) + " is missing");
    }
    auto value = readArgument(args[arg.name], arg);
    if (!value) return fail(value.error());
    out[arg.name] = std::move(value.value());
  }
  return out;
}

namespace {

// The text argument a scope looks at; a missing or non-text argument fails the scope.
Outcome<std::string> scopedText(const Json& args, std::string_view name) {
  // Follows the dotted name one key at a time: "clientConfig.url" reads
  // args["clientConfig"]["url"].
  const Json* value = &args;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t dot = name.find('.', start);
    std::string key(name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!value->is_object() || !value->contains(key)) return fail(quoted(name) + " is missing");
    value = &(*value)[key];
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (!value->is_string()) return fail(quoted(name) + " must be a text");
  return value->get<std::string>();
}

}  // namespace

// Runs on the output of checkArguments, so values are already normalised. Handle, process, update
// and unscoped operations need nothing beyond the argument check and pass here.
Status checkScope(const OperationRule& rule, const Json& args, const ScopeContext& context) {
  switch (rule.scope) {
    case Scope::HttpUrl: {
      auto url = scopedText(args, "clientConfig.url");
      if (!url) return fail(url.error());
      return checkHttpUrl(url.value());
    }
    case Scope::ExternalUrl: {
      auto url = scopedText(args, "path");
      if (!url) return fail(url.error());
      return checkExternalUrl(url.value());
    }
    case Scope::DownloadsFolder: {
      // An unset downloadsDir function fails the call instead of being called.
      if (!context.downloadsDir) return fail("the Downloads folder is not known");
      auto folder = context.downloadsDir();
      if (!folder) return fail(folder.error());
      return success();
    }
    case Scope::DownloadsFile: {
      auto path = scopedText(args, "path");
      if (!path) return fail(path.error());
      if (!context.downloadsDir) return fail("the Downloads folder is not known");
      auto folder = context.downloadsDir();
      if (!folder) return fail(folder.error());
      // The confined path is only tested here; the handler still receives the path text as the
      // page sent it.
      auto target = confineToFolder(folder.value(), path.value());
      if (!target) return fail(target.error());
      return success();
    }
    case Scope::Credential: {
      auto name = scopedText(args, "name");
      if (!name) return fail(name.error());
      if (name.value().empty()) return fail(quoted("name") + " is empty");
      // The credential store takes C strings: a NUL would silently cut the name or the secret.
      if (name.value().find('\0') != std::string::npos) return fail(quoted("name") + " contains a NUL character");
      // Among credential operations only writeCredential has a text argument, so the others skip
      // this test.
      if (args.contains("text") && args["text"].is_string() &&
          args["text"].get_ref<const std::string&>().find('\0') != std::string::npos) {
        return fail(quoted("text") + " contains a NUL character");
      }
      return success();
    }
    case Scope::None:
    case Scope::HttpHandle:
    case Scope::FileHandle:
    case Scope::Process:
    case Scope::Update:
      return success();
  }
  return fail("the operation has no scope rule");
}

// Only operations in the table accept a handler, each only once; the transparent comparator lets
// the map be searched with a string_view without building a string.
Status Bridge::registerHandler(std::string_view op, Handler handler) {
  if (findOperation(op) == nullptr) return fail("operation is not on the allow-list: " + std::string(op));
  if (handlers_.contains(op)) return fail("operation registered twice: " + std::string(op));
  handlers_.emplace(std::string(op), std::move(handler));
  return success();
}

// Any exception from route or from a handler ends as one rejection of this call.
void Bridge::dispatch(const Json& message, const Caller& caller, const ReplyPtr& reply) const noexcept {
  try {
    route(message, caller, reply);
  } catch (const std::exception& error) {
    reply->reject(std::string("the call failed: ") + error.what());
  } catch (...) {
    reply->reject("the call failed");
  }
}

// Checks run in a fixed order: caller, message shape, table and registration, user gesture,
// arguments, then scope. Each failure rejects and returns, so the handler runs only when every
// check passed.
void Bridge::route(const Json& message, const Caller& caller, const ReplyPtr& reply) const {
  if (!caller.fromApplicationPage) {
    reply->reject("call refused: only the application page may use the host operations");
    return;
  }
  if (!message.is_object() || !message.contains("op") || !message["op"].is_string()) {
    reply->reject("malformed call: expected { op, args }");
    return;
  }
  const auto& op = message["op"].get_ref<const std::string&>();
  const OperationRule* rule = findOperation(op);
  auto handler = handlers_.find(op);
  // A table operation with no registered handler is refused like an unknown one; the name is cut
  // to 100 bytes in the message.
  if (rule == nullptr || handler == handlers_.end()) {
    reply->reject("operation not allowed: " + op.substr(0, 100));
    return;
  }
  Json noArgs;
  // Without args the null noArgs is used, which checkArguments treats as an empty object.
  const Json& args = message.contains("args") ? message["args"] : noArgs;
  if (rule->needsUserGesture && !caller.userGesture) {
    reply->reject(op + ": refused: the user did not just act on the page");
    return;
  }
  auto checked = checkArguments(*rule, args);
  if (!checked) {
    reply->reject(op + ": " + checked.error());
    return;
  }
  auto scoped = checkScope(*rule, checked.value(), context_);
  if (!scoped) {
    reply->reject(op + ": " + scoped.error());
    return;
  }
  // The normalised copy is moved in, so the handler may move large values out.
  handler->second(std::move(checked.value()), reply);
}

}  // namespace zentavo
