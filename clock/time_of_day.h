// The clock that seeds the shuffle.
#pragma once

#include <cstdint>
#include <functional>

namespace fifteen {

// Returns a fresh seed for each shuffle; tests replace it to get a known board.
using SeedClock = std::function<std::uint32_t()>;

// The time of day in universal time, in milliseconds since midnight (0 to 86 399 999).
std::uint32_t MillisecondsSinceMidnightUtc();

}  // namespace fifteen
