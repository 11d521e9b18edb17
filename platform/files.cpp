#include "platform/files.h"

#include "platform/fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx::files {

int dosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return 5;
    default: return 31;
  }
}

namespace {
FileStatus failure() {
  const int err = errno;
  return FileStatus{dosErrorFromErrno(err), std::strerror(err)};
}

// Opens a file of the program folder for writing, creating it empty when it does not exist. Only a regular
// file is taken, never through a symbolic link at its own name (the folder above it may be one), and the
// open never waits: a FIFO, a device, a directory, a socket or a link there is a failed open, so whoever can
// write the folder can neither stall the program nor point its writes at another file.
int openForWriting(const std::string& path, int access, FileStatus& status) {
  const auto refused = [&status](std::string reason) {
    status = FileStatus{5, std::move(reason), true};
    return -1;
  };
  const auto refusedFor = [&refused](mode_t mode) {
    if (S_ISLNK(mode)) return refused("a symbolic link");
    if (S_ISDIR(mode)) return refused(std::strerror(EISDIR));
    return refused("not a regular file");
  };
  // Looked at before opening: opening some devices does something.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return refusedFor(st.st_mode);
  // The name may have changed since; these flags keep the open itself from following or waiting.
  const int fd = ::open(path.c_str(), access | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == ELOOP) return refused("a symbolic link");
    status = failure();
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const mode_t mode = st.st_mode;
    ::close(fd);
    return refusedFor(mode);
  }
  return fd;
}
}  // namespace

FileStatus readRecord(const std::string& path, std::size_t recordLength, int n, std::span<std::uint8_t> out) {
  FileStatus status;
  Fd fd(openForWriting(path, O_RDWR, status));
  if (fd.get() < 0) return status;
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  const std::size_t want = std::min(out.size(), recordLength);
  const off_t offset = static_cast<off_t>(static_cast<std::size_t>(n - 1) * recordLength);
  std::size_t got = 0;
  while (got < want) {
    ssize_t r = ::pread(fd.get(), out.data() + got, want - got, offset + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return failure();
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return {};
}

FileStatus writeRecord(const std::string& path, std::size_t recordLength, int n, std::span<const std::uint8_t> in) {
  FileStatus status;
  Fd fd(openForWriting(path, O_RDWR, status));
  if (fd.get() < 0) return status;
  const off_t offset = static_cast<off_t>(static_cast<std::size_t>(n - 1) * recordLength);
  std::size_t done = 0;
  while (done < in.size()) {
    ssize_t w = ::pwrite(fd.get(), in.data() + done, in.size() - done, offset + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return failure();
    }
    done += static_cast<std::size_t>(w);
  }
  return {};
}

FileStatus appendBytes(const std::string& path, std::string_view bytes) {
  FileStatus status;
  Fd fd(openForWriting(path, O_WRONLY | O_APPEND, status));
  if (fd.get() < 0) return status;
  ssize_t w;
  do {
    w = ::write(fd.get(), bytes.data(), bytes.size());
  } while (w < 0 && errno == EINTR);
  if (w < 0) return failure();
  if (static_cast<std::size_t>(w) != bytes.size()) {
    // Only part went out (the disk is full): the file is cut back to where this write began, so the bytes
    // are there whole or not at all and the next append starts on a clean end. Should the cut fail too,
    // nothing more can be done about it.
    const off_t end = ::lseek(fd.get(), 0, SEEK_CUR);
    [[maybe_unused]] const int cut = end >= w ? ::ftruncate(fd.get(), end - w) : 0;
    return FileStatus{29, "short write"};
  }
  return {};
}

namespace {
// Reads what is left of an open file, at most maxBytes.
FileStatus readRest(int fd, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
  std::uint8_t buffer[8192];
  while (out.size() < maxBytes) {
    ssize_t r = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - out.size()));
    if (r < 0) {
      if (errno == EINTR) continue;
      return failure();
    }
    if (r == 0) break;
    out.insert(out.end(), buffer, buffer + r);
  }
  return {};
}
}  // namespace

FileStatus readWhole(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes) {
  out.clear();
  const auto notRegular = [](std::string reason) { return FileStatus{5, std::move(reason), true}; };
  // Looked at before opening: opening a socket fails, and opening some devices does something.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return failure();
  if (S_ISDIR(st.st_mode)) return notRegular(std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode)) return notRegular("not a regular file");
  // Without waiting: the name may have become a FIFO since.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return failure();
  if (::fstat(fd.get(), &st) != 0) return failure();
  if (!S_ISREG(st.st_mode)) return notRegular("not a regular file");
  return readRest(fd.get(), out, maxBytes);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vx::files
