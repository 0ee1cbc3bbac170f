/*
 * Tests how the Bridge gates calls from the page. The fixture registers a handler for every
 * operation in operationTable that only records its arguments and resolves null. Each test sends
 * messages through dispatch and reads the single reply and whether the handler ran. Cases cover
 * the allow list, argument shape checks and their error texts, scope checks on URLs, paths,
 * handles and credential names, decoding of binary arguments, the gesture rule, exceptions from
 * handlers and registration rules; a few tests call checkArguments and checkScope directly.
 */
#include "core/Bridge.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace zentavo {
namespace {

// Captures whichever of resolve or reject is called, so each test can inspect the one answer.
struct RecordingReply final : Reply {
  std::optional<Json> value;
  std::optional<std::string> error;
  void resolve(Json v) override { value = std::move(v); }
  void reject(std::string text) override { error = std::move(text); }
};

// A bridge whose handlers record the arguments they were given.
class BridgeCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the process id so parallel test processes get different folders.
    // The ScopeContext below hands this path out as the Downloads folder.
    downloads = std::filesystem::temp_directory_path() / ("zentavo-bridge-" + std::to_string(::getpid()));
    std::filesystem::create_directories(downloads);
    bridge = std::make_unique<Bridge>(ScopeContext{[this]() -> Outcome<std::string> { return downloads.string(); }});
    // Every listed operation gets a recording handler, so an entry in calls proves a message got
    // past every check and into a handler.
    for (const auto& rule : operationTable()) {
      std::string op(rule.op);
      ASSERT_TRUE(bridge
                      ->registerHandler(op,
                                        [this, op](const Json& args, ReplyPtr reply) {
                                          calls.push_back({op, args});
                                          reply->resolve(nullptr);
                                        })
                      .ok());
    }
  }
  void TearDown() override { std::filesystem::remove_all(downloads); }

  std::shared_ptr<RecordingReply> call(const Json& message, bool fromApp = true, bool gesture = true) {
    auto reply = std::make_shared<RecordingReply>();
    bridge->dispatch(message, Caller{fromApp, gesture}, reply);
    // Each dispatch here must end in exactly one of a value or an error by the time dispatch
    // returns.
    EXPECT_NE(reply->value.has_value(), reply->error.has_value()) << message.dump();
    return reply;
  }

  std::filesystem::path downloads;
  std::unique_ptr<Bridge> bridge;
  std::vector<std::pair<std::string, Json>> calls;
};

// Builds an httpFetch call around any clientConfig value, including ones that are not objects.
Json fetchOf(Json config) { return {{"op", "httpFetch"}, {"args", {{"clientConfig", std::move(config)}}}}; }

TEST_F(BridgeCalls, RefusesCallsOutsideTheAllowList) {
  // The cases are an unlisted name, a caller that is not the application page, messages that are
  // not an object or have no string op, and args that are not an object.
  struct Case {
    Json message;
    bool fromApp;
    std::string error;
  } cases[] = {
      {{{"op", "installUpdate"}}, true, "operation not allowed: installUpdate"},
      {{{"op", "eval"}, {"args", {{"code", "1"}}}}, true, "operation not allowed: eval"},
      {{{"op", "resolveDownloadDir"}}, false, "call refused: only the application page may use the host operations"},
      {{{"args", {}}}, true, "malformed call: expected { op, args }"},
      {Json::array({"httpFetch"}), true, "malformed call: expected { op, args }"},
      {{{"op", 7}}, true, "malformed call: expected { op, args }"},
      {{{"op", "joinPath"}, {"args", "x"}}, true, "joinPath: arguments must be an object"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.message, c.fromApp);
    EXPECT_EQ(reply->error.value_or("<resolved>"), c.error) << c.message.dump();
  }
  // None of these reached a handler.
  EXPECT_TRUE(calls.empty());
}

TEST_F(BridgeCalls, MalformedArgumentsFailOnlyThatCallWithAReadableText) {
  const std::string d = downloads.string();
  // Each case breaks one argument rule. For rid, a string, -1, 0, 1.5 and 1e300 are all refused.
  // For contents, a byte list holding 256, an object that skips index 1, and a boolean are
  // refused. A header value with CR LF is refused, so one value cannot add a second header line.
  struct Case {
    Json message;
    std::string errorPart;
  } cases[] = {
      {{{"op", "httpSend"}}, "argument 'rid' is missing"},
      {{{"op", "httpSend"}, {"args", {{"rid", "3"}}}}, "argument 'rid' must be a positive integer id"},
      {{{"op", "httpSend"}, {"args", {{"rid", -1}}}}, "must be a positive integer id"},
      {{{"op", "httpSend"}, {"args", {{"rid", 0}}}}, "must be a positive integer id"},
      {{{"op", "httpReadBody"}, {"args", {{"rid", 1.5}}}}, "must be a positive integer id"},
      {{{"op", "httpReadBody"}, {"args", {{"rid", 1e300}}}}, "must be a positive integer id"},
      {{{"op", "joinPath"}, {"args", {{"paths", "a/b"}}}}, "argument 'paths' must be a list of texts"},
      {{{"op", "joinPath"}, {"args", {{"paths", {"a", 1}}}}}, "argument 'paths' must be a list of texts"},
      {{{"op", "readCredential"}, {"args", {{"name", std::string(70000, 'n')}}}}, "argument 'name' is too long"},
      {{{"op", "readCredential"}, {"args", {{"name", ""}}}}, "argument 'name' is empty"},
      {{{"op", "writeCredential"}, {"args", {{"name", "h"}}}}, "argument 'text' is missing"},
      {{{"op", "writeTextFile"}, {"args", {{"path", d + "/a"}, {"contents", "not base64!"}}}}, "not valid base64"},
      {{{"op", "writeTextFile"}, {"args", {{"path", d + "/a"}, {"contents", {1, 256}}}}}, "byte values 0 to 255"},
      {{{"op", "writeTextFile"}, {"args", {{"path", d + "/a"}, {"contents", {{"0", 1}, {"2", 3}}}}}},
       "must be base64 text"},
      {{{"op", "writeTextFile"}, {"args", {{"path", d + "/a"}, {"contents", true}}}}, "must be base64 text"},
      {fetchOf({{"url", "http://h/"}}), "argument 'clientConfig.method' is missing"},
      {fetchOf({{"method", "GET"}}), "argument 'clientConfig.url' is missing"},
      {fetchOf({{"method", "G E T"}, {"url", "http://h/"}}), "not a valid HTTP method"},
      {fetchOf({{"method", "GET"}, {"url", "http://h/"}, {"headers", {{"a"}}}}), "[name, value] pairs"},
      {fetchOf({{"method", "GET"},
                {"url", "http://h/"},
                {"headers", Json::array({Json::array({"a", "b\r\nHost: evil"})})}}),
       "header value is not valid"},
      {fetchOf({{"method", "GET"}, {"url", "http://h/"}, {"headers", Json::array({Json::array({"bad name", "b"})})}}),
       "header name is not valid"},
      {fetchOf({{"method", "GET"}, {"url", "http://h/"}, {"data", 12}}), "clientConfig.data"},
      {fetchOf("GET http://h/"), "argument 'clientConfig' must be an object"},
      {{{"op", "downloadAndInstallUpdate"}, {"args", {{"onEvent", 1}}}}, "argument 'rid' is missing"},
      {{{"op", "downloadAndInstallUpdate"}, {"args", {{"rid", 1}, {"onEvent", "channel"}}}},
       "argument 'onEvent' must be a positive integer id"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.message);
    ASSERT_TRUE(reply->error.has_value()) << c.message.dump().substr(0, 200);
    EXPECT_NE(reply->error->find(c.errorPart), std::string::npos) << *reply->error;
    // rfind at position 0 matches only at the start, so this checks that the error begins with
    // "op: ".
    EXPECT_EQ(reply->error->rfind(c.message["op"].get<std::string>() + ": ", 0), 0u) << *reply->error;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(BridgeCalls, ScopesAreCheckedBeforeTheHandlerRuns) {
  const std::string d = downloads.string();
  // Fetch needs http or https, and loopback with a port is fine. openExternal refuses file URLs.
  // Files must lie inside the Downloads folder with no "..", no newline in the name, and
  // ".profile" with mode replace is refused. openDownloadsFile needs a mode, handles must be
  // positive integers, and credential names and texts may not contain NUL.
  struct Case {
    Json message;
    bool allowed;
  } cases[] = {
      {fetchOf({{"method", "GET"}, {"url", "ftp://h/"}}), false},
      {fetchOf({{"method", "GET"}, {"url", "http://127.0.0.1:9200/"}}), true},
      {fetchOf({{"method", "PUT"}, {"url", "https://h:443/i/_doc/1"}, {"data", "e30="}}), true},
      {{{"op", "openExternal"}, {"args", {{"path", "https://example.com"}}}}, true},
      {{{"op", "openExternal"}, {"args", {{"path", "file:///etc/passwd"}}}}, false},
      {{{"op", "writeTextFile"}, {"args", {{"path", d + "/a.txt"}, {"contents", ""}}}}, true},
      {{{"op", "writeTextFile"}, {"args", {{"path", d + "/../a.txt"}, {"contents", ""}}}}, false},
      {{{"op", "writeTextFile"}, {"args", {{"path", "/tmp/a.txt"}, {"contents", ""}}}}, false},
      {{{"op", "writeTextFile"}, {"args", {{"path", d + "/a\nb.txt"}, {"contents", ""}}}}, false},
      {{{"op", "openDownloadsFile"}, {"args", {{"path", d + "/hits.ndjson"}, {"mode", "create"}}}}, true},
      {{{"op", "openDownloadsFile"}, {"args", {{"path", d + "/../hits.ndjson"}, {"mode", "create"}}}}, false},
      {{{"op", "openDownloadsFile"}, {"args", {{"path", d + "/.profile"}, {"mode", "replace"}}}}, false},
      {{{"op", "openDownloadsFile"}, {"args", {{"path", d + "/hits.ndjson"}}}}, false},
      {{{"op", "appendDownloadsFile"}, {"args", {{"handle", 1}, {"contents", "e30="}}}}, true},
      {{{"op", "appendDownloadsFile"}, {"args", {{"handle", 0}, {"contents", "e30="}}}}, false},
      {{{"op", "closeDownloadsFile"}, {"args", {{"handle", "1"}}}}, false},
      {{{"op", "writeCredential"}, {"args", {{"name", "http://h:9200"}, {"text", "{}"}}}}, true},
      // The store would cut the name at the NUL and overwrite the record of another host.
      {{{"op", "writeCredential"}, {"args", {{"name", std::string("http://a\0http://b", 17)}, {"text", "{}"}}}}, false},
      {{{"op", "readCredential"}, {"args", {{"name", std::string("http://a\0x", 10)}}}}, false},
      {{{"op", "writeCredential"}, {"args", {{"name", "http://h"}, {"text", std::string("{\"p\":\"a\0b\"}", 11)}}}}, false},
  };
  for (const auto& c : cases) {
    // Cleared per case so calls.size() counts this message alone.
    calls.clear();
    auto reply = call(c.message);
    EXPECT_EQ(reply->value.has_value(), c.allowed) << c.message.dump() << " " << reply->error.value_or("");
    EXPECT_EQ(calls.size(), c.allowed ? 1u : 0u) << c.message.dump();
  }
}

TEST_F(BridgeCalls, BinaryArgumentsArriveDecodedWhateverTheirForm) {
  const std::string path = downloads.string() + "/a.txt";
  // Base64 text, a byte list and an object keyed by index, in any key order, must all reach the
  // handler as the same five bytes.
  const Json forms[] = {"AAF/gP8=", Json::array({0, 1, 127, 128, 255}),
                        Json{{"4", 255}, {"0", 0}, {"1", 1}, {"2", 127}, {"3", 128}}};
  for (const auto& contents : forms) {
    calls.clear();
    call({{"op", "writeTextFile"}, {"args", {{"path", path}, {"contents", contents}}}});
    ASSERT_EQ(calls.size(), 1u) << contents.dump();
    EXPECT_EQ(calls[0].second["contents"].get_binary(), (Json::binary_t::container_type{0, 1, 127, 128, 255}))
        << contents.dump();
  }

  calls.clear();
  // The bridge passes a null data and valid headers through unchanged and drops maxRedirections
  // before the handler runs.
  call(fetchOf({{"method", "POST"},
                {"url", "http://h/"},
                {"headers", Json::array({Json::array({"Content-Type", "application/json"})})},
                {"data", nullptr},
                {"maxRedirections", 3}}));
  ASSERT_EQ(calls.size(), 1u);
  const Json& config = calls[0].second["clientConfig"];
  EXPECT_TRUE(config["data"].is_null());
  EXPECT_EQ(config["headers"], Json::parse(R"([["Content-Type","application/json"]])"));
  EXPECT_FALSE(config.contains("maxRedirections"));
}

// The documented limit is 256 MiB of bytes; base64 padding stands for no byte.
TEST(BridgeArguments, BinaryValuesOfExactlyTheLimitAreAcceptedAndOneByteMoreIsNot) {
  const OperationRule* rule = findOperation("writeTextFile");
  ASSERT_NE(rule, nullptr);
  constexpr std::size_t kLimit = 256u * 1024 * 1024;
  // Zero bytes: every full group of three is "AAAA"; one byte left is "AA==", two are "AAA=".
  for (auto [bytes, accepted] : {std::pair<std::size_t, bool>{kLimit, true}, {kLimit + 1, false}}) {
    // kLimit is 268435456, which is 3 × 89478485 + 1. So the limit is 89478485 "AAAA" groups plus
    // "AA==", and one byte more ends in "AAA=" instead.
    std::string text;
    // The one extra group leaves room for the padded tail, so the string does not reallocate while
    // it is built.
    text.reserve((bytes / 3 + 1) * 4);
    for (std::size_t i = 0; i < bytes / 3; ++i) text += "AAAA";
    if (bytes % 3 == 1) text += "AA==";
    if (bytes % 3 == 2) text += "AAA=";
    Json args = {{"path", "a.bin"}, {"contents", std::move(text)}};
    auto checked = checkArguments(*rule, args);
    EXPECT_EQ(checked.ok(), accepted) << bytes << " bytes: " << (checked.ok() ? "accepted" : checked.error());
    if (checked.ok()) {
      // Padding counts for nothing: the decoded size equals the byte count exactly.
      EXPECT_EQ(checked.value()["contents"].get_binary().size(), bytes);
    }
  }
}

TEST_F(BridgeCalls, OpeningAnExternalUrlNeedsTheUserToBeActing) {
  const Json open = {{"op", "openExternal"}, {"args", {{"path", "https://example.com/docs"}}}};
  auto withoutGesture = call(open, true, false);
  // Without a gesture the refusal comes before the handler, so calls stays empty.
  EXPECT_EQ(withoutGesture->error.value_or(""), "openExternal: refused: the user did not just act on the page");
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(call(open, true, true)->value.has_value());
  // Other operations do not ask for a gesture (the interface calls them from timers and replies).
  EXPECT_TRUE(call({{"op", "joinPath"}, {"args", {{"paths", {"a"}}}}}, true, false)->value.has_value());
}

TEST(BridgeScopes, ScopesFailClosed) {
  // The stub returns a usable folder, so each refusal below comes from the scope rule itself.
  ScopeContext context{[]() -> Outcome<std::string> { return std::string("/tmp"); }};
  const OperationRule fileRule{"x", {}, Scope::DownloadsFile};
  const OperationRule urlRule{"x", {}, Scope::ExternalUrl};
  const OperationRule credentialRule{"x", {}, Scope::Credential};
  // No args, an empty object, a non-string path and a null name are each refused by all three
  // scopes.
  for (const Json& args : {Json(), Json::object(), Json{{"path", 5}}, Json{{"name", nullptr}}}) {
    EXPECT_FALSE(checkScope(fileRule, args, context).ok()) << args.dump();
    EXPECT_FALSE(checkScope(urlRule, args, context).ok()) << args.dump();
    EXPECT_FALSE(checkScope(credentialRule, args, context).ok()) << args.dump();
  }
  // A Scope value outside the enumeration is refused rather than let through.
  EXPECT_FALSE(checkScope(OperationRule{"x", {}, static_cast<Scope>(99)}, Json::object(), context).ok());
  // Without a usable Downloads folder, nothing about it is answered or written.
  ScopeContext noFolder{[]() -> Outcome<std::string> { return fail("the Downloads folder is the home folder"); }};
  EXPECT_FALSE(checkScope(OperationRule{"x", {}, Scope::DownloadsFolder}, Json::object(), noFolder).ok());
  EXPECT_FALSE(checkScope(fileRule, Json{{"path", "/tmp/a.txt"}}, noFolder).ok());
}

TEST(BridgeRegistration, AHandlerThatThrowsFailsOnlyItsOwnCall) {
  Bridge bridge(ScopeContext{[]() -> Outcome<std::string> { return std::string("/tmp"); }});
  // One handler throws bad_alloc; the other throws from at on a missing key. Both calls must be
  // rejected with "the call failed: " instead of the exception leaving dispatch.
  ASSERT_TRUE(bridge.registerHandler("joinPath", [](const Json&, ReplyPtr) { throw std::bad_alloc(); }).ok());
  ASSERT_TRUE(bridge.registerHandler("httpSend", [](const Json& args, ReplyPtr) { (void)args.at("missing"); }).ok());
  for (const char* op : {"joinPath", "httpSend"}) {
    auto reply = std::make_shared<RecordingReply>();
    Json args = std::string(op) == "joinPath" ? Json{{"paths", {"a"}}} : Json{{"rid", 1}};
    bridge.dispatch({{"op", op}, {"args", args}}, Caller{true, true}, reply);
    ASSERT_TRUE(reply->error.has_value()) << op;
    EXPECT_EQ(reply->error->rfind("the call failed: ", 0), 0u) << *reply->error;
  }
}

TEST_F(BridgeCalls, TheUpdateProgressChannelIsOptional) {
  // A missing onEvent and a null one reach the handler alike, with the key removed; an integer id
  // is kept.
  call({{"op", "downloadAndInstallUpdate"}, {"args", {{"rid", 4}}}});
  call({{"op", "downloadAndInstallUpdate"}, {"args", {{"rid", 4}, {"onEvent", nullptr}}}});
  call({{"op", "downloadAndInstallUpdate"}, {"args", {{"rid", 4}, {"onEvent", 9}}}});
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].second, Json({{"rid", 4}}));
  EXPECT_EQ(calls[1].second, Json({{"rid", 4}}));
  EXPECT_EQ(calls[2].second, Json({{"rid", 4}, {"onEvent", 9}}));
}

TEST(BridgeRegistration, OnlyListedOperationsCanGetAHandler) {
  Bridge bridge(ScopeContext{[]() -> Outcome<std::string> { return std::string("/tmp"); }});
  // A name missing from the operation table cannot be registered, and a second handler for the
  // same name is refused.
  EXPECT_FALSE(bridge.registerHandler("installUpdate", [](const Json&, ReplyPtr) {}).ok());
  EXPECT_TRUE(bridge.registerHandler("joinPath", [](const Json&, ReplyPtr) {}).ok());
  EXPECT_FALSE(bridge.registerHandler("joinPath", [](const Json&, ReplyPtr) {}).ok());

  // Listed but without a handler yet: refused like an unknown name.
  auto reply = std::make_shared<RecordingReply>();
  bridge.dispatch({{"op", "restartApp"}}, Caller{true, true}, reply);
  EXPECT_EQ(reply->error.value_or(""), "operation not allowed: restartApp");
}

}  // namespace
}  // namespace zentavo
