#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/Outcome.h"

namespace zentavo {

// One background thread that runs jobs in order, with at most `maxWaiting` jobs queued behind the
// running one. The destructor runs what is queued and joins the thread, so no job outlives its
// owner.
class SerialWorker {
 public:
  explicit SerialWorker(std::size_t maxWaiting);
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  // Fails, without taking the job, when the queue is full or the worker is stopping.
  [[nodiscard]] Status submit(std::function<void()>& job);

 private:
  void run();

  const std::size_t maxWaiting_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zentavo
