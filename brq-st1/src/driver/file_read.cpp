// Reading a deck file: only regular files, never blocking on a FIFO, never more than a bound.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "brq_st1/driver.hpp"

namespace brq_st1::driver {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void fail_errno(int err) {
  throw ReadError(err == ENOENT ? ReadError::Why::NotFound : ReadError::Why::Other, std::strerror(err));
}

// O_NONBLOCK so that opening a FIFO returns at once; the type is checked before any read.
int open_path(const char* path, bool no_links) {
  const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (no_links) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
    return ::open(path, flags | O_NOFOLLOW);
  }
  return ::open(path, flags);
}

}  // namespace

std::string read_text_lenient(const std::filesystem::path& path, std::size_t max_bytes, Oversize oversize,
                              bool no_links) {
  const std::string& name = path.native();
  if (name.find('\0') != std::string::npos)
    throw ReadError(ReadError::Why::Other, "file name contains a NUL character");
  Fd fd(open_path(name.c_str(), no_links));
  if (fd.get() < 0) fail_errno(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail_errno(errno);
  if (!S_ISREG(st.st_mode)) throw ReadError(ReadError::Why::NotRegular, "not a regular file");

  std::string bytes;
  const auto expected = static_cast<std::size_t>(st.st_size);
  bytes.reserve(std::min(expected, max_bytes) + 1);
  char buf[1 << 16];
  for (;;) {
    const std::size_t room = max_bytes + 1 - bytes.size();  // one byte more tells an oversized file
    const ssize_t n = ::read(fd.get(), buf, std::min(sizeof buf, room));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail_errno(errno);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    if (bytes.size() > max_bytes) {
      if (oversize == Oversize::Fail) throw ReadError(ReadError::Why::TooLarge, "file too large");
      bytes.resize(max_bytes);
      break;
    }
  }
  std::string text = decode_lenient(bytes);
  // ISO-8859-1 bytes above 0x7F take two bytes of text: the bound holds for the text too.
  if (text.size() > max_bytes && oversize == Oversize::Fail) throw ReadError(ReadError::Why::TooLarge, "file too large");
  return text;
}

}  // namespace brq_st1::driver
