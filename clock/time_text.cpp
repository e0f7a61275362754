// Time texts: Russian unit words with their plural endings, and the fixed-width clock form.
#include "clock/time_text.h"

namespace fifteen {

std::string Decimal(int n) {
  char digits[12];  // "-2147483648"
  char* at = digits + sizeof digits;
  long long rest = n < 0 ? -static_cast<long long>(n) : n;
  do {
    *--at = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (n < 0) {
    *--at = '-';
  }
  return std::string(at, static_cast<std::size_t>(digits + sizeof digits - at));
}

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
  target += Decimal(static_cast<int>(n));
}

}  // namespace

void FormatTime(std::uint8_t minutes, std::uint8_t seconds, std::uint8_t form,
                std::string& target) {
  std::string ending;
  if (form == kWordsForm) {
    if (minutes > 0) {
      PluralEnding(minutes, ending);
      target = Decimal(minutes);
      target += " минут";
      target += ending;
    }
    if (seconds > 0) {
      PluralEnding(seconds, ending);
      target += ' ';
      target += Decimal(seconds);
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
