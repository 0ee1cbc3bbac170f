#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace zentavo {

// Decides whether the page may be loaded again after its process ended. A page that takes its
// process down every time it loads would otherwise be reloaded without end: at most `limit`
// reloads are allowed within any `window`.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  ReloadBudget(std::size_t limit, Clock::duration window) : limit_(limit), window_(window) {}

  // Records a reload at `now` and returns true when it is within the budget; returns false (and
  // records nothing) when it is not.
  bool allow(Clock::time_point now);

 private:
  std::size_t limit_;
  Clock::duration window_;
  std::deque<Clock::time_point> recent_;
};

}  // namespace zentavo
