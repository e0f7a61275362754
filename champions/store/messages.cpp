// The store's messages. Kept apart from the calls that fail, so that each text can be checked
// on its own.
#include "champions/store/messages.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace fifteen::store_text {

// Turns an errno value into a phrase with no capital and no full stop, because Failure puts the
// stop after it and others, such as CannotCreateIn, set it inside parentheses. On Linux
// EWOULDBLOCK has the same value as EAGAIN, and ENOTSUP the same as EOPNOTSUPP, so a case added
// for either would be a duplicate label and would not compile.
std::string Cause(int err) {
  switch (err) {
    case ENOENT:
      return "нет такого файла или каталога";
    case ENOTDIR:
      return "часть пути не является каталогом";
    case EISDIR:
      return "это каталог, а не файл";
    case EACCES:
      return "доступ запрещён";
    case EPERM:
      return "операция не позволена";
    case ENOSPC:
      return "на диске не осталось места";
    case EDQUOT:
      return "превышена дисковая квота";
    case EFBIG:
      return "файл слишком велик";
    case EROFS:
      return "файловая система доступна только для чтения";
    case EIO:
      return "ошибка ввода-вывода";
    // The limit of the process and that of the whole system share one text, since the player sees
    // the same effect.
    case EMFILE:
    case ENFILE:
      return "открыто слишком много файлов";
    case ENAMETOOLONG:
      return "слишком длинное имя файла";
    case ELOOP:
      return "символические ссылки замкнуты в петлю";
    case EBUSY:
      return "файл или устройство заняты";
    case ETXTBSY:
      return "файл занят";
    case EXDEV:
      return "файлы на разных файловых системах";
    case ENOMEM:
      return "недостаточно памяти";
    case EINVAL:
      return "недопустимая операция для этого файла";
    case EEXIST:
      return "файл уже существует";
    case ENOTEMPTY:
      return "каталог не пуст";
    case ESTALE:
      return "файл на сетевом диске устарел: его заменили или удалили с другой машины";
    case ETIMEDOUT:
      return "сетевой диск не ответил вовремя";
    case EAGAIN:
      return "ресурс временно недоступен";
    case EINTR:
      return "вызов прерван сигналом";
    case ENOLCK:
      return "файловая система не даёт заблокировать файл";
    case EOPNOTSUPP:
      return "файловая система не поддерживает эту операцию";
    case ENXIO:
    case ENODEV:
      return "нет такого устройства";
    case ENOMEDIUM:
      return "в устройстве нет носителя";
    case EBADF:
      return "файл уже закрыт";
    case EFAULT:
      return "неверный адрес в памяти";
    case ENOSYS:
      return "система не поддерживает этот вызов";
    case EOVERFLOW:
    case ERANGE:
    case E2BIG:
      return "значение слишком велико";
    case EMLINK:
      return "у файла слишком много имён";
    case EDEADLK:
      return "ожидание блокировки привело бы к взаимной блокировке";
    case ESPIPE:
      return "в этом файле нельзя перейти к другому месту";
    case EPIPE:
      return "канал закрыт с другой стороны";
    case ENOTCONN:
    case ESHUTDOWN:
    case ENOLINK:
    case ECOMM:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ECONNRESET:
    case ECONNREFUSED:
    case ECONNABORTED:
      return "связь с сетевым диском потеряна";
    case EREMOTEIO:
    case EPROTO:
    case EBADMSG:
      return "ошибка сетевого диска или устройства";
    case EUCLEAN:
      return "файловая система повреждена";
    case ENOBUFS:
      return "недостаточно памяти в системе";
    case ENODATA:
      return "нет таких данных";
    case ENOKEY:
    case EKEYEXPIRED:
    case EKEYREVOKED:
    case EKEYREJECTED:
      return "нет ключа для доступа к зашифрованному файлу";
    case ECANCELED:
      return "операция отменена";
    case ENOTTY:
      return "операция не подходит для этого файла";
    case ENOTBLK:
      return "это не блочное устройство";
    default:
      // Only the number: the system's own words for it are English.
      return "системная ошибка с кодом " + std::to_string(err);
  }
}

// The type bits of st_mode hold one kind at a time, so the order of the tests does not matter. A
// kind not tested for, such as a symbolic link, gets the general text at the end.
std::string NotRegular(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "это каталог, а не файл";
  }
  if (S_ISFIFO(mode)) {
    return "это именованный канал, а не обычный файл";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "это устройство, а не обычный файл";
  }
  if (S_ISSOCK(mode)) {
    return "это сокет, а не обычный файл";
  }
  return "это не обычный файл";
}

namespace {

// Each verb is an infinitive, as the grammar after "Не удалось " needs. The switch has no default,
// so a compiler that warns about unhandled enumerators can point at a newly added Step; the return
// after it serves values outside the enumeration.
const char* StepText(Step step) {
  switch (step) {
    case Step::Open:
      return "открыть";
    case Step::Create:
      return "создать";
    case Step::Read:
      return "прочитать";
    case Step::Write:
      return "записать";
    case Step::Flush:
      return "сохранить на диск";
    case Step::Close:
      return "закрыть";
    case Step::Replace:
      return "заменить";
    case Step::Save:
      return "сохранить";
  }
  return "обработать";
}

}  // namespace

// Decodes the UTF-8 by hand, one sequence per turn of the loop. A well-formed sequence is copied
// or replaced whole, while a malformed one costs one U+FFFD per byte passed over. Empty text gives
// an empty result.
std::string Printable(std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  std::string shown;
  // Only a first guess at the size: a bad byte grows from one byte to the three of U+FFFD, and the
  // string then grows by itself.
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and pass
    // for ASCII in the comparison below.
    const auto byte = static_cast<unsigned char>(text[at]);
    // The length of a well-formed UTF-8 sequence starting here, and the code point it holds.
    std::size_t length = 0;
    char32_t point = 0;
    // The first byte decides the length. Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and
    // 0xC1 could only encode ASCII in two bytes, and those above 0xF4 would pass U+10FFFF; all of
    // these leave the length at 0, which means malformed.
    if (byte < 0x80) {
      length = 1;
      point = byte;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      length = 2;
      point = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      length = 3;
      point = byte & 0x0F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      length = 4;
      point = byte & 0x07;
    }
    // The length is checked against the end of the text first, so the loop below cannot read past
    // it when a sequence is cut short.
    bool valid = length != 0 && at + length <= text.size();
    for (std::size_t i = 1; valid && i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      valid = (next & 0xC0) == 0x80;
      // Each continuation byte adds six bits. For E2 80 AE the point goes from 0x2 to 0x80 to
      // 0x202E, the right-to-left override, which is replaced further down.
      point = (point << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, surrogates and points past U+10FFFF: E0 80 AF would decode to 0x2F,
    // a slash written in three bytes. Two-byte sequences need no such test, as a first byte of
    // 0xC2 or more already gives at least 0x80.
    valid = valid && !(length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) &&
            !(length == 4 && (point < 0x10000 || point > 0x10FFFF));
    if (!valid) {
      shown += kReplacement;
      // Moves on by a single byte, so that a good character after a broken one survives: C3
      // followed by "A" gives U+FFFD and then "A".
      ++at;
      continue;
    }
    // Controls break the line or the quotes; the direction marks and overrides turn what
    // follows around, the game's own words included.
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
    // The flag also takes in U+2028 and U+2029, the line and paragraph separators, which lie
    // outside the control ranges above.
    const bool direction = point == 0x061C || point == 0x200E || point == 0x200F ||
                           (point >= 0x202A && point <= 0x202E) ||
                           (point >= 0x2066 && point <= 0x2069) || point == 0x2028 ||
                           point == 0x2029;
    if (control || direction) {
      shown += kReplacement;
    } else {
      shown.append(text.substr(at, length));
    }
    at += length;
  }
  return shown;
}

// Works on the text of the path once it is made absolute: lexically_normal folds "." and ".."
// without following symbolic links. If the working directory cannot be had, the path is shown as
// it was given.
std::string FullPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(path, ec);
  if (ec) {
    shown = path;
  }
  shown = shown.lexically_normal();
  // A normalised path that ends in a slash has an empty last part, which parent_path drops. The
  // root "/" has no relative part and stays as it is.
  if (shown.has_relative_path() && !shown.has_filename()) {
    shown = shown.parent_path();  // "/game/" -> "/game"
  }
  return Printable(shown.string());
}

std::string Failure(Step step, const std::filesystem::path& file, const std::string& cause,
                    const char* outcome) {
  // The verb is a C string, so this picks the overload in the header that takes string views,
  // which puts the sentence together. `outcome` becomes a view there and so must not be null.
  return Failure(StepText(step), FullPath(file), cause, outcome);
}

std::string CannotCreateIn(const std::filesystem::path& dir, int err) {
  return "в каталоге «" + FullPath(dir) + "» нельзя создать файл (" + Cause(err) + ")";
}

std::string CannotCreateTemporaryIn(const std::filesystem::path& dir, int err) {
  return "в каталоге «" + FullPath(dir) + "» нельзя создать временный файл (" + Cause(err) + ")";
}

std::string NoRightToRead() {
  return "нет права читать этот файл";
}
std::string NoRightToWrite() {
  return "нет права записывать в этот файл";
}
std::string KeepsBeingReplaced() {
  return "файл всё время заменяется другой программой";
}

std::string NoAnswer(long seconds) {
  return "файловая система не отвечает больше " + std::to_string(seconds) +
         " секунд (может быть, пропала связь с сетевым диском)";
}

std::string ForeignLink() {
  return "это символическая ссылка другого пользователя в общем каталоге, куда могут писать "
         "другие пользователи, и по такой ссылке игра не переходит";
}

// "К нему" points back to the file that Failure has just named, so this reads properly only as its
// cause. ForeignLink covers the case where the file's own name is the link.
std::string ForeignFolderLink(const std::filesystem::path& link) {
  return "путь к нему идёт через символическую ссылку «" + FullPath(link) +
         "» другого пользователя в общем каталоге, куда могут писать другие пользователи, и по "
         "такой ссылке игра не переходит";
}

std::string SeveralNamesInShared(const std::filesystem::path& dir) {
  return "у файла несколько имён (жёстких ссылок), а каталог «" + FullPath(dir) +
         "» открыт на запись другим пользователям: другое имя может быть чужим файлом, и "
         "переписывать его игра не станет";
}

std::string ForeignFileInShared(const std::filesystem::path& dir) {
  return "файл принадлежит другому пользователю и лежит в каталоге «" + FullPath(dir) +
         "», куда могут писать другие пользователи: заменить его новым файлом нельзя, а "
         "переписывать на месте чужой файл в таком каталоге игра не станет";
}

std::string AttributesNotCarried(int err) {
  return "права доступа и расширенные атрибуты файла нельзя перенести на новый файл (" +
         Cause(err) + ")";
}

std::string SeveralNames() {
  return "у файла несколько имён (жёстких ссылок), и новый файл получил бы только одно из них";
}

// The opening words end in a blank and call for the instrumental case, which each of the three
// endings supplies.
std::string Busy(long seconds, const std::optional<LockHolder>& holder) {
  std::string text = "файл больше " + std::to_string(seconds) + " секунд занят ";
  if (!holder) {
    return text + "другой программой или другой копией игры";
  }
  // Tested before the name is used, because LockHolderOf fills in `command` for a copy of the game
  // too.
  if (holder->sameProgram) {
    return text + "другой копией игры (процесс " + std::to_string(holder->pid) + ")";
  }
  // A process can choose its own name, so it goes through Printable before it stands between the
  // quotes.
  return text + "программой «" + Printable(holder->command) + "» (процесс " +
         std::to_string(holder->pid) + ")";
}

// Unlike the causes, this takes a finished sentence and returns one. The closing stop of `refusal`
// is taken off so that the clause can run on, and a new one ends the whole; passing the result to
// Failure as a cause would double the stop.
std::string TooLargeToRewrite(const std::string& refusal, std::size_t bound) {
  std::string base = refusal;
  // back() on an empty string is undefined, hence the test for emptiness first.
  if (!base.empty() && base.back() == '.') {
    base.pop_back();
  }
  return base + ", а переписать сам файл на месте нельзя: он больше " + std::to_string(bound) +
         " байт, и при сбое его не удалось бы восстановить.";
}

// A whole message with its own capital and full stop, which names the file itself and so is not a
// cause for Failure. The same holds for the two notices below.
std::string NoLockWorks(const std::filesystem::path& file) {
  return "Файловая система файла рекордов «" + FullPath(file) +
         "» не даёт заблокировать файл. Игра перечитывает файл после каждой своей записи и "
         "повторяет запись, если её затёрла другая копия игры, но две копии, играющие в этой "
         "папке одновременно, могут переписать друг другу таблицу.";
}

std::string OthersHoldTheLock(const std::filesystem::path& file) {
  return "Файл рекордов «" + FullPath(file) +
         "» держит заблокированным программа другого пользователя. Игра записывает файл без "
         "блокировки: перечитывает его после каждой своей записи и повторяет запись, если её "
         "затёрла другая копия игры.";
}

// `page` is in bytes and the division drops any remainder: 4096 is shown as 4 КиБ.
std::string RewrittenInPlaceLong(const std::filesystem::path& file, std::size_t page) {
  return "Файл рекордов «" + FullPath(file) +
         "» нельзя заменить новым, и он переписан на месте. Таблица в нём длиннее " +
         std::to_string(page / 1024) +
         " КиБ: если игру снимут во время такой записи, файл может остаться наполовину "
         "новым.";
}

}  // namespace fifteen::store_text
