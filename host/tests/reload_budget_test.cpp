#include "core/ReloadBudget.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using zentavo::ReloadBudget;

TEST(ReloadBudget, AllowsUpToTheLimitWithinTheWindowAndAgainOnceOldReloadsAgeOut) {
  const auto t0 = ReloadBudget::Clock::time_point{} + 1000s;
  ReloadBudget budget(3, 60s);
  struct Step {
    std::chrono::seconds at;
    bool allowed;
  };
  const Step steps[] = {
      {0s, true}, {10s, true}, {20s, true},
      {30s, false},  // a fourth within a minute of the first
      {59s, false},
      {60s, true},   // the first has aged out
      {65s, false},  // 10 s, 20 s and 60 s are still within the minute
      {200s, true},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(budget.allow(t0 + step.at), step.allowed) << "at " << step.at.count() << " s";
  }
}

TEST(ReloadBudget, RefusedReloadsDoNotUseTheBudget) {
  const auto t0 = ReloadBudget::Clock::time_point{} + 1000s;
  ReloadBudget budget(1, 10s);
  EXPECT_TRUE(budget.allow(t0));
  for (int i = 1; i < 10; ++i) EXPECT_FALSE(budget.allow(t0 + std::chrono::seconds(i)));
  EXPECT_TRUE(budget.allow(t0 + 10s));
}
