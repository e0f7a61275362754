// Rewriting the champions file in place, where it cannot be replaced whole.
#include <cerrno>
#include <string>

#include "champions/error.h"
#include "champions/format.h"
#include "champions/store/messages.h"
#include "champions/store/sys.h"
#include "champions/store/write.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

namespace {

using store_text::Failure;
using store_text::Step;

// The largest file the game itself writes: ten pairs of lines of the longest kept length, each
// with its CR LF. An old file up to this size is kept whole in memory while it is rewritten, so
// that a failure can put it back byte for byte.
constexpr std::size_t kMaxRewritableBytes = 2 * kMaxChampions * (kMaxChampionLineBytes + 2);

// Makes the open file hold exactly `bytes` again, on disk; false if any step fails.
bool PutBack(int fd, const std::string& bytes) {
  return sys::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, bytes) &&
         sys::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && sys::fsync(fd) == 0;
}

// The old bytes, up to one past the most that can be put back; false with errno set.
bool ReadOld(int fd, std::uint64_t size, std::string& old) {
  const std::uint64_t limit = size < kMaxRewritableBytes + 1 ? size : kMaxRewritableBytes + 1;
  old.reserve(static_cast<std::size_t>(limit));
  return sys::lseek(fd, 0, SEEK_SET) == 0 && ReadUpTo(fd, limit, [&old](std::string_view b) {
           old += b;
           return true;
         });
}

}  // namespace

bool RewriteInPlace(const std::filesystem::path& file, Locked& locked, const std::string& content,
                    const std::string& refusal) {
  const int fd = locked.fd.Get();
  const char* kept = locked.created ? store_text::kNothingWritten : store_text::kOldFileKept;
  std::string old;
  if (!ReadOld(fd, static_cast<std::uint64_t>(locked.info.st_size), old)) {
    throw ChampionsError(Failure(Step::Read, file, store_text::Cause(errno), kept));
  }
  if (old.size() > kMaxRewritableBytes) {
    // A file larger than the game ever writes could not be put back, and is not touched.
    throw ChampionsError(store_text::TooLargeToRewrite(refusal, kMaxRewritableBytes) + kept);
  }

  // The file is never emptied or cut first. A shorter table is followed by byte 26, which ends
  // the file for every reader, so the old tail left behind it until the file is cut reads as
  // nothing.
  std::string bytes = content;
  const bool shorter = content.size() < old.size();
  if (shorter) {
    bytes += '\x1a';
  }
  // Room on the disk first, where the file system can promise it: a full disk is then found
  // before a byte is written.
  if (sys::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT)) {
    throw ChampionsError(Failure(Step::Write, file, store_text::Cause(errno), kept));
  }
  std::size_t written = 0;
  const auto failAndPutBack = [&](Step step, int err) {
    if (written == 0) {
      throw ChampionsError(Failure(step, file, store_text::Cause(err), kept));
    }
    const bool restored = PutBack(fd, old);
    throw ChampionsError(
        Failure(step, file, store_text::Cause(err),
                restored ? store_text::kOldContentRestored : store_text::kOldContentLost));
  };
  if (sys::lseek(fd, 0, SEEK_SET) != 0) {
    throw ChampionsError(Failure(Step::Write, file, store_text::Cause(errno), kept));
  }
  if (!WriteAll(fd, bytes, &written)) {
    failAndPutBack(Step::Write, errno);
  }
  if (sys::fsync(fd) != 0) {
    failAndPutBack(Step::Flush, errno);
  }
  // Should the cut fail, the file still reads as the new table.
  if (shorter && sys::ftruncate(fd, static_cast<off_t>(content.size())) == 0) {
    sys::fsync(fd);
  }
  return bytes.size() > kWholeWriteBytes;
}

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
