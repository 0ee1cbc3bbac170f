#pragma once

#include <functional>

namespace zentavo {

// Runs tasks on the thread that owns the application's state (the GTK main loop in the app), in
// the order they were posted.
class TaskPoster {
 public:
  virtual ~TaskPoster() = default;
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace zentavo
