#pragma once

#include <cstdint>

namespace skyloom::app {

inline constexpr std::int32_t kStartupCountEnd = 20'000'000;

// Counts from 1 to 20,000,000 with nothing else in the loop: this is what keeps the splash on
// screen while the main window loads. The counter is volatile, so no build drops the loop.
void RunStartupCount();

}  // namespace skyloom::app
