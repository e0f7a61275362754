// What became of a call on the champions file, as a value: the game's logic reports its
// failures by returning them, so that the browser's edition carries no exception machinery.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace fifteen {

// Said in place of a slip of the game's own, whose cause is not for the player.
inline constexpr std::string_view kGameFaultText =
    "Команда не выполнена из-за ошибки в игре. Попробуйте ещё раз.";

// Done, or failed: either the file failed (its message, Russian UTF-8, names the file by its full
// path, says what failed and why, and whether the file on disk is as it was), or a rule of the
// game's own was broken (the table was used while a call on its file waited), which the player
// is told only as kGameFaultText.
class [[nodiscard]] ChampionsOutcome {
 public:
  ChampionsOutcome() = default;  // done
  static ChampionsOutcome FileError(std::string text) {
    return ChampionsOutcome(Kind::FileError, std::move(text));
  }
  static ChampionsOutcome GameFault() { return ChampionsOutcome(Kind::GameFault, {}); }

  bool Failed() const { return kind_ != Kind::Done; }
  bool IsGameFault() const { return kind_ == Kind::GameFault; }
  // What the player is told: the file's message, kGameFaultText, or nothing when done.
  std::string_view Text() const { return kind_ == Kind::GameFault ? kGameFaultText : text_; }

  // The same failure with `more` said after the file's message; a game fault stays as it is.
  ChampionsOutcome Adding(std::string_view more) && {
    if (kind_ == Kind::FileError) {
      text_ += more;
    }
    return std::move(*this);
  }

  friend bool operator==(const ChampionsOutcome&, const ChampionsOutcome&) = default;

 private:
  enum class Kind : std::uint8_t { Done, FileError, GameFault };
  ChampionsOutcome(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_ = Kind::Done;
  std::string text_;
};

}  // namespace fifteen
