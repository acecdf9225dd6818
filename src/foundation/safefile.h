// Every file the program writes goes through here: a new temporary file in the
// target's own folder, flushed, then renamed over the target. The target is never
// deleted first, so a failure at any point leaves either the old or the new file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace tessaly {

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();  // an uncommitted temporary file is removed

  // Creates the temporary file beside the target. False when it cannot be created.
  bool Open(const std::filesystem::path& target);
  bool Write(const void* data, size_t length);  // false on a short or failed write
  bool Seek(long long offset);
  // Reads back what the temporary file holds now (before Commit). False on a failure.
  bool ReadBack(std::string& out) const;
  // Flushes, gives it the target's permissions, renames it over the target.
  bool Commit();
  void Abort();

  int fd() const { return fd_; }
  const std::filesystem::path& target() const { return target_; }

 private:
  int fd_ = -1;
  std::filesystem::path temp_;
  std::filesystem::path target_;
};

// Reads a whole file. False when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
// Writes bytes atomically as above. 0 success, 1 cannot create, 2 write failure.
int WriteWholeFileAtomically(const std::filesystem::path& path, const void* data, size_t length);

}  // namespace tessaly
