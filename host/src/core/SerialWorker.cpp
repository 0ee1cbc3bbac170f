#include "core/SerialWorker.h"

#include <iostream>

#include "core/Guard.h"

namespace zentavo {

SerialWorker::SerialWorker(std::size_t maxWaiting) : maxWaiting_(maxWaiting), thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

Status SerialWorker::submit(std::function<void()>& job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return fail("the application is closing");
    if (jobs_.size() >= maxWaiting_) return fail("too many files are waiting to be written; try again shortly");
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return success();
}

void SerialWorker::run() {
  while (true) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing is left to run
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    runGuarded(job, [](const std::string& error) { std::cerr << "zentavo: a background job failed: " << error << "\n"; });
  }
}

}  // namespace zentavo
