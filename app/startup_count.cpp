/*
 * Spends time by counting a volatile integer up to 20,000,001.
 */
#include "app/startup_count.h"

namespace skyloom::app {

void RunStartupCount() {
  volatile std::int32_t count = 1;
  while (count <= kStartupCountEnd) count = count + 1;
}

}  // namespace skyloom::app
