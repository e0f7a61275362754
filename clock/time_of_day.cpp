// The time of day, read from the system clock.
#include "clock/time_of_day.h"

#include <ctime>

namespace fifteen {

// C's clock rather than std::chrono's: the latter throws std::system_error when the clock cannot
// be read, which brings the library's error texts and printf into the web edition (7 KB of its
// 32 KB gzip). A clock that cannot be read gives midnight, a seed like any other.
std::uint32_t MillisecondsSinceMidnightUtc() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  constexpr std::time_t kSecondsPerDay = 24 * 60 * 60;
  // A time before 1970 counts from its own midnight too.
  const std::time_t second = (now.tv_sec % kSecondsPerDay + kSecondsPerDay) % kSecondsPerDay;
  return static_cast<std::uint32_t>(second * 1000 + now.tv_nsec / 1000000);
}

}  // namespace fifteen
