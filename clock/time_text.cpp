// Time texts: Russian unit words with their plural endings, and the fixed-width clock form.
#include "clock/time_text.h"

namespace fifteen {

void PluralEnding(unsigned n, std::string& target) {
  // The teens are not reduced, so 11 to 19 fall through to the empty ending.
  const unsigned k = n < 20 ? n : n % 10;
  if (k == 1) {
    target = "а";
  } else if (k >= 2 && k <= 4) {
    target = "ы";
  } else {
    target.clear();
  }
}

namespace {

void AppendTwoDigits(unsigned n, std::string& target) {
  if (n < 10) {
    target += '0';
  }
  target += std::to_string(n);
}

}  // namespace

void FormatTime(std::uint8_t minutes, std::uint8_t seconds, std::uint8_t form,
                std::string& target) {
  std::string ending;
  if (form == kWordsForm) {
    if (minutes > 0) {
      PluralEnding(minutes, ending);
      target = std::to_string(minutes);
      target += " минут";
      target += ending;
    }
    if (seconds > 0) {
      PluralEnding(seconds, ending);
      target += ' ';
      target += std::to_string(seconds);
      target += " секунд";
      target += ending;
    }
  } else if (form == kClockForm) {
    target.clear();
    AppendTwoDigits(minutes, target);
    target += ':';
    AppendTwoDigits(seconds, target);
  }
}

}  // namespace fifteen
