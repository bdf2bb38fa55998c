// Reading and replacing whole text files with POSIX calls.
#include "brq_io/text_file.hpp"

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "brq_io/io_error.hpp"
#include "brq_model/interrupt.hpp"
#include "brq_model/number_text.hpp"

namespace brq_io {
namespace {

using Failure = IoError (*)(std::string);

IoError read_failure(const std::string& path, int err) {
  return IoError::read(path + ": " + std::system_category().message(err));
}

IoError write_failure(const std::string& path, int err) {
  return IoError::write(path + ": " + std::system_category().message(err));
}

// The OS reads a path only up to its first NUL: such a path would name another file.
void refuse_embedded_nul(const std::string& path, Failure failure) {
  if (path.find('\0') == std::string::npos) return;
  std::string shown;
  for (const char c : path) shown += c == '\0' ? std::string("\\x00") : std::string(1, c);
  throw failure(shown + ": embedded null byte");
}

// Closes the descriptor on every way out.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Length of the UTF-8 sequence at `at`, or 0 when it is invalid.
std::size_t sequence_length(std::string_view s, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) return 1;
  std::size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) n = 2;
  else if (b0 == 0xE0) n = 3, lo = 0xA0;
  else if (b0 >= 0xE1 && b0 <= 0xEC) n = 3;
  else if (b0 == 0xED) n = 3, hi = 0x9F;
  else if (b0 >= 0xEE && b0 <= 0xEF) n = 3;
  else if (b0 == 0xF0) n = 4, lo = 0x90;
  else if (b0 >= 0xF1 && b0 <= 0xF3) n = 4;
  else if (b0 == 0xF4) n = 4, hi = 0x8F;
  else return 0;
  if (at + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[at + k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return 0;
  }
  return n;
}

// The file a path names once the symbolic links of its last component are followed, even when the
// final target does not exist yet, so that replacing it keeps every link a link.
std::string final_target(const std::string& path) {
  std::string target = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    std::string link(PATH_MAX, '\0');
    const ssize_t got = ::readlink(target.c_str(), link.data(), link.size());
    if (got < 0 || static_cast<std::size_t>(got) >= link.size()) break;
    link.resize(static_cast<std::size_t>(got));
    const auto slash = target.rfind('/');
    target = (link.front() == '/' || slash == std::string::npos) ? link : target.substr(0, slash + 1) + link;
  }
  return target;
}

// 0, or the errno of the write that failed.
int write_all(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace

std::size_t first_invalid_utf8(std::string_view text) {
  // A stored document of a large model is hundreds of megabytes: a look for Ctrl-C every mebibyte,
  // about a millisecond apart.
  constexpr std::size_t kBytesBetweenLooks = std::size_t{1} << 20;
  std::size_t next_look = kBytesBetweenLooks;
  for (std::size_t at = 0; at < text.size();) {
    if (at >= next_look) {
      brq_model::check_interrupt();
      next_look = at + kBytesBetweenLooks;
    }
    const std::size_t n = sequence_length(text, at);
    if (n == 0) return at;
    at += n;
  }
  return std::string_view::npos;
}

std::string read_text_file(const std::string& path) {
  refuse_embedded_nul(path, &IoError::read);
  // O_NONBLOCK so that opening a FIFO returns at once; a device or a pipe has no end to read to.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) throw read_failure(path, errno);
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) throw read_failure(path, errno);
  if (S_ISDIR(info.st_mode)) throw read_failure(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw IoError::read(path + ": not a regular file");
  std::string text;
  char buf[65536];
  for (;;) {
    brq_model::check_interrupt();
    const ssize_t got = ::read(file.fd, buf, sizeof buf);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw read_failure(path, errno);
    }
    if (got == 0) break;
    text.append(buf, static_cast<std::size_t>(got));
  }
  const std::size_t bad = first_invalid_utf8(text);
  if (bad != std::string::npos) {
    std::size_t line = 1, column = 1;
    for (std::size_t k = 0; k < bad; ++k) {
      if (text[k] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(text[k]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    throw IoError::read(brq_model::fmt("{}:{}:{}: invalid UTF-8", path, line, column));
  }
  return text;
}

void write_text_file(const std::string& path, std::string_view text) {
  refuse_embedded_nul(path, &IoError::write);
  const std::string target = final_target(path);
  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
    // A device or a pipe is written in place: replacing it would remove it (/dev/null). Opened
    // without blocking, so a FIFO that nobody reads fails at once instead of hanging the caller;
    // the writes themselves block as usual.
    Fd device{::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (device.fd < 0) throw write_failure(path, errno);
    const int flags = ::fcntl(device.fd, F_GETFL);
    if (flags < 0 || ::fcntl(device.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) throw write_failure(path, errno);
    if (const int err = write_all(device.fd, text)) throw write_failure(path, err);
    return;
  }
  // Created with 0666 so the kernel applies the umask; reading the umask would mean setting it,
  // which races with files that other threads create meanwhile.
  static std::atomic<unsigned> counter{0};
  std::string temp;
  Fd file;
  for (int attempt = 0; file.fd < 0; ++attempt) {
    temp = brq_model::fmt("{}.tmp{}.{}", target, ::getpid(), counter.fetch_add(1));
    file.fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd < 0 && (errno != EEXIST || attempt == 100)) throw write_failure(path, errno);
  }
  auto fail = [&](int err) {
    ::unlink(temp.c_str());
    return write_failure(path, err);
  };
  if (existed && ::fchmod(file.fd, old.st_mode & 07777) != 0) throw fail(errno);
  if (const int err = write_all(file.fd, text)) throw fail(err);
  if (::fsync(file.fd) != 0) throw fail(errno);
  const int closed = ::close(file.fd);
  file.fd = -1;
  if (closed != 0) throw fail(errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) throw fail(errno);
}

}  // namespace brq_io
