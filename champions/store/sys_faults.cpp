// The real calls behind the fault tests' table.
#include "champions/store/sys_faults.h"

#include <sys/file.h>
#include <sys/random.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <thread>

namespace fifteen::sys {

// Fills a table with lambdas that forward to the real system calls, and keeps the one shared copy
// that the wrappers in sys.h go through. Real() builds a new table each time, so changes made to
// the shared one cannot leak into it, and assigning its result to Calls() undoes every replacement
// at once. Each field has to be set here: calling an empty std::function throws
// std::bad_function_call instead of returning an error with errno.
SystemCalls SystemCalls::Real() {
  SystemCalls c;
  c.openat = [](int dir, const char* name, int flags, mode_t mode) {
    return ::openat(dir, name, flags, mode);
  };
  c.close = [](int fd) { return ::close(fd); };
  c.read = [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); };
  c.write = [](int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); };
  c.lseek = [](int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); };
  c.fstat = [](int fd, struct stat* info) { return ::fstat(fd, info); };
  c.fstatat = [](int dir, const char* name, struct stat* info, int flags) {
    return ::fstatat(dir, name, info, flags);
  };
  c.faccessat = [](int dir, const char* name, int mode, int flags) {
    return ::faccessat(dir, name, mode, flags);
  };
  c.readlinkat = [](int dir, const char* name, char* buffer, std::size_t size) {
    return ::readlinkat(dir, name, buffer, size);
  };
  c.fsync = [](int fd) { return ::fsync(fd); };
  c.ftruncate = [](int fd, off_t size) { return ::ftruncate(fd, size); };
  c.fallocate = [](int fd, int mode, off_t offset, off_t size) {
    return ::fallocate(fd, mode, offset, size);
  };
  c.flock = [](int fd, int how) { return ::flock(fd, how); };
  // The lambda gives the variadic ::fcntl a fixed signature that std::function can hold.
  c.fcntl_lock = [](int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); };
  c.renameat = [](int fromDir, const char* from, int toDir, const char* to) {
    return ::renameat(fromDir, from, toDir, to);
  };
  c.linkat = [](int fromDir, const char* from, int toDir, const char* to, int flags) {
    return ::linkat(fromDir, from, toDir, to, flags);
  };
  c.unlinkat = [](int dir, const char* name, int flags) { return ::unlinkat(dir, name, flags); };
  c.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
  c.fchown = [](int fd, uid_t uid, gid_t gid) { return ::fchown(fd, uid, gid); };
  c.flistxattr = [](int fd, char* names, std::size_t size) {
    return ::flistxattr(fd, names, size);
  };
  c.fgetxattr = [](int fd, const char* name, void* value, std::size_t size) {
    return ::fgetxattr(fd, name, value, size);
  };
  c.fsetxattr = [](int fd, const char* name, const void* value, std::size_t size, int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
  };
  // The result is a byte count, so a replacement can return a short one as well as -1.
  c.getrandom = [](void* buffer, std::size_t size, unsigned flags) {
    return ::getrandom(buffer, size, flags);
  };
  c.geteuid = [] { return ::geteuid(); };
  c.fdopendir = [](int fd) { return ::fdopendir(fd); };
  c.readdir = [](DIR* listing) { return ::readdir(listing); };
  c.closedir = [](DIR* listing) { return ::closedir(listing); };
  c.now = [] { return std::chrono::steady_clock::now(); };
  // A replacement may return at once, or move the time that `now` reports, so that a test need not
  // really wait.
  c.sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
  return c;
}

// Hands out a reference, not a copy, so that what a test assigns is what the store calls next.
SystemCalls& Calls() {
  // Made on the first call, which the language guards against two threads arriving together. Later
  // changes to the entries have no such guard: replace them only while no other thread is calling
  // through the table.
  static SystemCalls calls = SystemCalls::Real();
  return calls;
}

}  // namespace fifteen::sys
