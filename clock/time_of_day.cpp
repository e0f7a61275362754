// The time of day, read from the system clock.
#include "clock/time_of_day.h"

#include <chrono>

namespace fifteen {

std::uint32_t MillisecondsSinceMidnightUtc() {
  using namespace std::chrono;
  const auto now = floor<milliseconds>(system_clock::now());
  const auto sinceMidnight = now - floor<days>(now);
  return static_cast<std::uint32_t>(sinceMidnight.count());
}

}  // namespace fifteen
