#include "window/reload_budget.h"

#include <gtest/gtest.h>

using namespace kole::window;
using namespace std::chrono_literals;

TEST(ReloadBudget, AllowsAFewReloadsInAnyMinute)
{
    ReloadBudget budget(3, 60s);
    const auto start = ReloadBudget::Clock::time_point {} + 1h;
    struct Step {
        std::chrono::seconds at;
        bool allowed;
    } steps[] = {
        { 0s, true },  { 1s, true },  { 2s, true },
        { 3s, false },  // a page that dies on every load stops here
        { 59s, false },
        { 60s, true },  // the first reload has left the minute
        { 61s, true },  { 61s, false }, { 62s, true }, { 62s, false },
        { 600s, true },
    };
    for (const auto& step : steps)
        EXPECT_EQ(budget.allow(start + step.at), step.allowed) << step.at.count() << " s";
}
