// Time texts: the words form shown in the clock line and the clock form kept by the champions.
#pragma once

#include <cstdint>
#include <string>

namespace fifteen {

// A whole number in decimal, as std::to_string writes it, without the library's general number
// formatter: the windows show only counts, places and tiles, and the web edition would carry
// that formatter for them.
std::string Decimal(int n);

// Selectors of FormatTime.
inline constexpr std::uint8_t kWordsForm = 0;  // "2 минуты 5 секунд"
inline constexpr std::uint8_t kClockForm = 1;  // "02:05"

// Sets `target` to the ending that follows " минут" or " секунд" for the count n:
// "а" for 1, 21, 31 ...; "ы" for 2-4, 22-24 ...; nothing otherwise (11 to 19 included).
void PluralEnding(unsigned n, std::string& target);

// Builds the chosen form of a time into `target` (UTF-8). The words form leaves out a part whose
// count is 0, and with 0 minutes keeps what `target` held before the seconds part; every caller
// passes an empty target, so a time under a minute begins with a blank. The clock form is always
// five characters for times under 100 minutes, so comparing two such texts byte by byte orders
// them by duration. Any other selector leaves `target` as it was.
void FormatTime(std::uint8_t minutes, std::uint8_t seconds, std::uint8_t form, std::string& target);

}  // namespace fifteen
