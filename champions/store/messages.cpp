// The store's messages. Kept apart from the calls that fail, so that each text can be checked
// on its own.
#include "champions/store/messages.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace fifteen::store_text {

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
    default:
      return "системная ошибка " + std::to_string(err) + " (" + std::strerror(err) + ")";
  }
}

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

std::string FullPath(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path shown = std::filesystem::absolute(path, ec);
  if (ec) {
    shown = path;
  }
  shown = shown.lexically_normal();
  if (shown.has_relative_path() && !shown.has_filename()) {
    shown = shown.parent_path();  // "/game/" -> "/game"
  }
  return shown.string();
}

std::string Failure(Step step, const std::filesystem::path& file, const std::string& cause,
                    const char* outcome) {
  return Failure(StepText(step), FullPath(file), cause, outcome);
}

std::string Failure(std::string_view step, std::string_view shown, std::string_view cause,
                    std::string_view outcome) {
  return "Не удалось " + std::string(step) + " файл рекордов «" + std::string(shown) +
         "»: " + std::string(cause) + "." + std::string(outcome);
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

std::string ForeignLink() {
  return "это символическая ссылка другого пользователя в общем каталоге, куда могут писать "
         "другие пользователи, и по такой ссылке игра не переходит";
}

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

std::string Busy(long seconds, const std::optional<LockHolder>& holder) {
  std::string text = "файл больше " + std::to_string(seconds) + " секунд занят ";
  if (!holder) {
    return text + "другой программой или другой копией игры";
  }
  if (holder->sameProgram) {
    return text + "другой копией игры (процесс " + std::to_string(holder->pid) + ")";
  }
  return text + "программой «" + holder->command + "» (процесс " + std::to_string(holder->pid) +
         ")";
}

std::string TooLargeToRewrite(const std::string& refusal, std::size_t bound) {
  std::string base = refusal;
  if (!base.empty() && base.back() == '.') {
    base.pop_back();
  }
  return base + ", а переписать сам файл на месте нельзя: он больше " + std::to_string(bound) +
         " байт, и при сбое его не удалось бы восстановить.";
}

std::string NoLockWorks(const std::filesystem::path& file) {
  return "Файловая система файла рекордов «" + FullPath(file) +
         "» не даёт заблокировать файл. Игра перечитывает файл после каждой своей записи и "
         "повторяет запись, если её затёрла другая копия игры, но две копии, играющие в этой "
         "папке одновременно, могут переписать друг другу таблицу.";
}

std::string RewrittenInPlaceLong(const std::filesystem::path& file, std::size_t page) {
  return "Файл рекордов «" + FullPath(file) +
         "» нельзя заменить новым, и он переписан на месте. Таблица в нём длиннее " +
         std::to_string(page / 1024) +
         " КиБ: если игру снимут во время такой записи, файл может остаться наполовину "
         "новым.";
}

}  // namespace fifteen::store_text
