// The store's descriptor and its reading and writing loops.
#include "champions/store/io.h"

#include <cerrno>
#include <memory>

#include "champions/store/sys.h"

namespace fifteen::store_detail {
// Holds descriptor ownership and the loops that turn partial reads and writes into one result,
// with errno still set when a loop fails.
FIFTEEN_STORE_BUILD_BEGIN

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

Fd& Fd::operator=(Fd&& other) noexcept {
  // Without this test, a self-move would close the descriptor and leave the object empty.
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int Fd::Close() {
  if (fd_ < 0) {
    return 0;
  }
  // fd_ becomes -1 before close() runs, so the destructor cannot close the same number twice, even
  // when close() fails.
  return sys::close(std::exchange(fd_, -1));
}

bool ReadUpTo(int fd, std::uint64_t limit, const std::function<bool(std::string_view)>& take) {
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  std::uint64_t done = 0;
  while (done < limit) {
    // With a limit of 100000, the first read asks for 65536 bytes and, if filled, the next for
    // 34464.
    const std::size_t want =
        limit - done < kChunk ? static_cast<std::size_t>(limit - done) : kChunk;
    const ssize_t n = sys::read(fd, buffer.get(), want);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    if (n == 0) {
      break;
    }
    done += static_cast<std::uint64_t>(n);
    if (!take({buffer.get(), static_cast<std::size_t>(n)})) {
      break;
    }
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes, std::size_t* done) {
  std::size_t written = 0;
  bool whole = true;
  while (written < bytes.size()) {
    const ssize_t n = sys::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      if (n == 0) {
        // A write() that returns 0 sets no errno, so one is supplied for the caller's message.
        errno = ENOSPC;
      }
      whole = false;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (done != nullptr) {
    *done = written;
  }
  return whole;
}

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
