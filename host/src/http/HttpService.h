#pragma once

#include <memory>
#include <string>

#include "core/TaskPoster.h"
#include "http/HttpClient.h"
#include "http/HttpExchanges.h"

namespace zentavo {

// The page's HTTP exchanges and the client that carries them, built and torn down in the one
// order that is safe: the exchanges outlive the client's worker thread, whose events they receive.
class HttpService {
 public:
  HttpService(TaskPoster& mainThread, std::string caBundle)
      : client_(std::make_unique<HttpClient>(mainThread, exchanges_, std::move(caBundle))) {
    exchanges_.attach(*client_);
  }
  ~HttpService() {
    exchanges_.releaseAll();
    client_.reset();
  }
  HttpService(const HttpService&) = delete;
  HttpService& operator=(const HttpService&) = delete;

  HttpExchanges& exchanges() { return exchanges_; }

 private:
  HttpExchanges exchanges_;
  std::unique_ptr<HttpClient> client_;
};

}  // namespace zentavo
