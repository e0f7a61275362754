// The store's own descriptor and its reading and writing loops: one place that retries an
// interrupted call and one owner that closes a descriptor.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "champions/store/build.h"

namespace fifteen::store_detail {
FIFTEEN_STORE_BUILD_BEGIN

// An open descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { Close(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes now; the result of close() (errno set on a failure). Closing nothing succeeds.
  int Close();
  // Gives the descriptor up to a new owner, without closing it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Reads from the current offset until `limit` bytes, the end of the file, or `take` answering
// false; false with errno set on a failure of read().
bool ReadUpTo(int fd, std::uint64_t limit, const std::function<bool(std::string_view)>& take);

// Writes all of `bytes`; false with errno set on a failure (a write of nothing counts as a full
// disk). `done` gets the bytes written either way.
bool WriteAll(int fd, std::string_view bytes, std::size_t* done = nullptr);

FIFTEEN_STORE_BUILD_END
}  // namespace fifteen::store_detail
