/*
 * Registers the page's HTTP operations on top of HttpExchanges. httpFetch turns the page's request
 * config into a request and returns its id. httpSend waits for that request's response head and
 * returns a body id under "rid". httpReadBody hands out body chunks as base64, and the two cancel
 * operations stop a body or a whole request.
 */
#include "core/Base64.h"
#include "ops/Operations.h"

namespace zentavo {

// Each header becomes a two-element [name, value] array, so order and repeated names are kept.
Json headersToJson(const HeaderList& headers) {
  Json list = Json::array();
  for (const auto& [name, value] : headers) list.push_back(Json::array({name, value}));
  return list;
}

namespace {

// Takes the config by non-const reference so the binary body can be moved out. A "data" entry that
// is not binary leaves the request without a body.
HttpRequest toRequest(Json& config) {
  HttpRequest request;
  request.method = config["method"].get<std::string>();
  request.url = config["url"].get<std::string>();
  for (const auto& pair : config["headers"]) {
    request.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  // The body is moved, not copied: it may be 256 MiB.
  if (config["data"].is_binary()) request.body = std::move(static_cast<Bytes&>(config["data"].get_binary()));
  return request;
}

}  // namespace

Status registerHttpOperations(Bridge& bridge, HttpExchanges& http) {
  auto status = bridge.registerHandler("httpFetch", [&http](Json args, ReplyPtr reply) {
    auto id = http.fetch(toRequest(args["clientConfig"]));
    if (id) {
      reply->resolve(id.value());
    } else {
      reply->reject("httpFetch: " + id.error());
    }
  });
  if (!status) return status;

  status = bridge.registerHandler("httpSend", [&http](const Json& args, ReplyPtr reply) {
    // The "rid" in this answer is the body id that httpReadBody and httpCancelBody expect, not the
    // request id.
    http.send(args["rid"].get<std::uint64_t>(), [reply](Outcome<ResponseHead> head) {
      if (!head) {
        reply->reject("httpSend: " + head.error());
        return;
      }
      const ResponseHead& response = head.value();
      reply->resolve(Json{{"status", response.head.status},
                          {"statusText", response.head.statusText},
                          {"url", response.head.url},
                          {"headers", headersToJson(response.head.headers)},
                          {"rid", response.bodyId}});
    });
  });
  if (!status) return status;

  status = bridge.registerHandler("httpReadBody", [&http](const Json& args, ReplyPtr reply) {
    http.readBody(args["rid"].get<std::uint64_t>(), [reply](Outcome<std::string> chunk) {
      if (chunk) {
        reply->resolve(base64Encode(chunk.value()));
      } else {
        reply->reject("httpReadBody: " + chunk.error());
      }
    });
  });
  if (!status) return status;

  status = bridge.registerHandler("httpCancelBody", [&http](const Json& args, ReplyPtr reply) {
    http.cancelBody(args["rid"].get<std::uint64_t>());
    // Answers null at once, without waiting for the transfer to stop.
    reply->resolve(nullptr);
  });
  if (!status) return status;

  return bridge.registerHandler("httpCancelRequest", [&http](const Json& args, ReplyPtr reply) {
    http.cancelRequest(args["rid"].get<std::uint64_t>());
    reply->resolve(nullptr);
  });
}

}  // namespace zentavo
