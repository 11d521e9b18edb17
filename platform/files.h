#pragma once
// DOS-style file services on the real file system: record files, appends, whole-file reads, existence.
// Every operation opens and closes its file; failures come back as values with a DOS error code and the
// reason. The three that write (readRecord creates its file) take a regular file only, never through a
// symbolic link at the file's own name, and never wait: anything else there is a failure (notRegular).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vx::files {

struct FileStatus {
  int dosError = 0;      // 0 success; 2 file not found, 3 path not found, 5 access denied, 4 too many open files...
  std::string reason;    // the system's wording of the failure
  bool notRegular = false;  // the name is not a regular file (or, for a write, a symbolic link)
  bool ok() const { return dosError == 0; }
};

// Opens for reading and writing, creating the file empty when it does not exist; reads record n (1-based) at
// (n - 1) x length. Bytes the file does not hold read as zero.
FileStatus readRecord(const std::string& path, std::size_t recordLength, int n, std::span<std::uint8_t> out);
// Opens as readRecord and writes record n; writing past the end extends the file.
FileStatus writeRecord(const std::string& path, std::size_t recordLength, int n, std::span<const std::uint8_t> in);
// Appends the bytes in one write, creating the file when needed: whole or not at all (a write cut short by a
// full disk is taken back out of the file).
FileStatus appendBytes(const std::string& path, std::string_view bytes);
// Reads a whole regular file (at most maxBytes; longer files are cut), opened read-only and without waiting: a
// FIFO, a device, a directory or a socket is refused (notRegular) before a byte is read.
FileStatus readWhole(const std::string& path, std::vector<std::uint8_t>& out, std::size_t maxBytes = 1 << 24);
// True when a regular file of that name exists.
bool exists(const std::string& path);
// errno to the DOS error code.
int dosErrorFromErrno(int err);

}  // namespace vx::files
