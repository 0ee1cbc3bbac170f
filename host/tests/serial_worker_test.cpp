#include "core/SerialWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <vector>

namespace zentavo {
namespace {

TEST(SerialWorker, QueuesAtMostItsLimitAndRunsEveryAcceptedJobBeforeItIsGone) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  std::vector<int> order;
  {
    SerialWorker worker(2);
    std::function<void()> blocker = [released, &ran] {
      released.wait();
      ++ran;
    };
    ASSERT_TRUE(worker.submit(blocker).ok());
    // The first job may not have been taken yet: wait until it runs and blocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < 2; ++i) {
      std::function<void()> job = [&, i] {
        order.push_back(i);
        ++ran;
        if (i == 0) throw std::runtime_error("a failing job does not stop the worker");
      };
      ASSERT_TRUE(worker.submit(job).ok());
    }
    std::function<void()> extra = [&ran] { ++ran; };
    Status refused = worker.submit(extra);
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(static_cast<bool>(extra)) << "a refused job stays with the caller";
    release.set_value();
  }  // the destructor runs what was accepted, then joins
  EXPECT_EQ(ran.load(), 3);
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace zentavo
