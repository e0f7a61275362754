// What the champions file store tells the player, in Russian: pure functions of what failed,
// why, and what became of the file. Every message names the file by its full path.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace fifteen::store_text {

// The cause of a failed system call.
std::string Cause(int err);

// What a name that is not a regular file really is (from its st_mode).
std::string NotRegular(mode_t mode);

// What failed, as it follows "Не удалось ".
enum class Step { Open, Create, Read, Write, Flush, Close, Replace, Save };

// What became of the file, said after the failure (each starts with a blank).
inline constexpr const char* kOldFileKept = " Прежний файл рекордов не изменён.";
inline constexpr const char* kNothingWritten = " В файл ничего не записано.";
inline constexpr const char* kNothingWrittenOverUnread =
    " В файл ничего не записано, чтобы не потерять чемпионов, которые в нём есть.";
inline constexpr const char* kLeftAlone = " Он оставлен как есть.";
inline constexpr const char* kLinkLeftAlone = " Ссылка оставлена как есть.";
inline constexpr const char* kOldContentRestored =
    " Прежнее содержимое файла рекордов восстановлено.";
inline constexpr const char* kMayStillBeWritten =
    " Запись может закончиться позже сама, когда файловая система ответит: тогда в файле будет "
    "новый список.";
inline constexpr const char* kOldContentLost =
    " Прежнее содержимое файла рекордов восстановить не удалось: файл может быть неполным.";

// A name from outside (a file's, a process's) as it may be shown: every control character, line
// or paragraph separator, direction mark or override and every byte that is not UTF-8 replaced
// by U+FFFD, so that it can neither break the message's lines nor turn its words around.
std::string Printable(std::string_view text);

// A path as the player can find it: whole, from the root ("." or a bare name says nothing),
// made Printable.
std::string FullPath(const std::filesystem::path& path);

// "Не удалось <step> файл рекордов «<file>»: <cause>." and the outcome after it.
std::string Failure(Step step, const std::filesystem::path& file, const std::string& cause,
                    const char* outcome = "");
// The same for a file the player knows by `shown` alone, not by a path (a browser's stored
// file, a file brought into the page), `step` as it follows "Не удалось ". Here, not with the
// store's messages: the web edition says only these, and has no paths to show.
inline std::string Failure(std::string_view step, std::string_view shown, std::string_view cause,
                           std::string_view outcome = "") {
  std::string text = "Не удалось ";
  text.append(step).append(" файл рекордов «").append(shown).append("»: ");
  text.append(cause).append(".").append(outcome);
  return text;
}

// Causes of the store's own, each without the closing full stop.
std::string CannotCreateIn(const std::filesystem::path& dir, int err);
std::string CannotCreateTemporaryIn(const std::filesystem::path& dir, int err);
std::string NoRightToRead();
std::string NoRightToWrite();
std::string KeepsBeingReplaced();
std::string NoAnswer(long seconds);
std::string ForeignLink();
std::string AttributesNotCarried(int err);
std::string SeveralNames();
// Refusals in a folder others may write (sticky, or writable by its group or by everyone).
std::string ForeignFolderLink(const std::filesystem::path& link);
std::string SeveralNamesInShared(const std::filesystem::path& dir);
std::string ForeignFileInShared(const std::filesystem::path& dir);

// Who holds the lock, as far as the game can tell: another copy of this very program, another
// program by its name, or nobody it can see (a lock of another machine on a network file system).
struct LockHolder {
  bool sameProgram = false;
  std::string command;  // the holder's name, when it is not the game
  pid_t pid = 0;
};
std::string Busy(long seconds, const std::optional<LockHolder>& holder);

// The refusal of a directory, followed by why the file could not be rewritten in place either.
std::string TooLargeToRewrite(const std::string& refusal, std::size_t bound);

// Told once, though nothing failed: no lock of any kind works on the file's file system.
std::string NoLockWorks(const std::filesystem::path& file);
// Told once, though nothing failed: only processes of other users hold the file's lock, and
// the game writes it without one.
std::string OthersHoldTheLock(const std::filesystem::path& file);
// Told once, though nothing failed: a table longer than a page was rewritten in place.
std::string RewrittenInPlaceLong(const std::filesystem::path& file, std::size_t page);

}  // namespace fifteen::store_text
