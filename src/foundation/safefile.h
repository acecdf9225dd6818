// Every file the program writes goes through here: a new temporary file in the
// target's own folder, flushed, then renamed over the target. The target is never
// deleted first, so a failure at any point leaves either the old or the new file.
//
// The target is what the path names after following symbolic links (a dangling link
// names the file to create). A target that exists and is not a regular file (a folder,
// a FIFO, a device, a socket) is refused, never replaced. The new file takes the old
// one's owner and group where the process may set them, then its permissions; a new
// target gets the permissions the umask and the folder give a new file. Nothing beside
// the target but our own temporary files is touched, every descriptor is
// close-on-exec, and temporary names fit the file system's 255-byte limit whatever the
// target's name. The folder is flushed after the rename: if that fails, the save fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessaly {

enum class FileFault : uint8_t {
  None,
  NotRegularFile,    // the target exists and is not a regular file (nor a link to one)
  BadLink,           // a symbolic link that cannot be followed (a loop, or a vanished file)
  CannotCreate,      // no temporary file could be made (no such folder, no permission, full)
  WriteFailed,       // writing or flushing the data failed
  RenameFailed,      // the finished file could not replace the target
  FolderSyncFailed,  // the target was replaced, but the folder could not be flushed
};

struct FILERESULT {
  FileFault fault = FileFault::None;
  int error = 0;    // the errno of the failing call, when there was one
  mode_t type = 0;  // NotRegularFile: the file type found (S_IFIFO, S_IFDIR, ...)
  bool ok() const { return fault == FileFault::None; }
};

// One line for a person: "the target is a FIFO, not a regular file", "No space left on
// device", ...; empty for success.
std::string DescribeFileResult(const FILERESULT& result);

// Where writing `path` goes: symbolic links followed (at most 40), a relative link
// read from its own folder. `exists` tells whether a regular file is there now, with
// its owner, group and permission bits.
struct SAVETARGET {
  std::filesystem::path path;
  bool exists = false;
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;  // permission bits (07777)
};
[[nodiscard]] FILERESULT ResolveSaveTarget(const std::filesystem::path& path, SAVETARGET& target);

// A temporary file beside the target, renamed over it by Commit.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();  // an uncommitted temporary file is removed

  // Resolves the target and creates the temporary file beside it.
  [[nodiscard]] FILERESULT Open(const std::filesystem::path& target);
  bool Write(const void* data, size_t length);  // false on a short or failed write
  bool Seek(long long offset);
  // Reads back what the temporary file holds now (before Commit). False on a failure.
  bool ReadBack(std::string& out) const;
  // Gives the file the target's owner and permissions, flushes it, renames it over the
  // target and flushes the folder. With `readFd`, a new read-only descriptor of the
  // committed file is stored there (-1 on failure), for rereading what was written.
  [[nodiscard]] FILERESULT Commit(int* readFd = nullptr);
  void Abort();

  int fd() const { return fd_; }
  const std::filesystem::path& target() const { return target_.path; }
  const FILERESULT& writeError() const { return writeError_; }  // why Write or Seek failed

 private:
  int fd_ = -1;
  int dirFd_ = -1;
  std::string tempName_;  // in the target's folder
  SAVETARGET target_;
  FILERESULT writeError_;
};

// A private folder (mode 0700) beside the target in which a file is prepared and
// outside programs may work on copies of it; one of its files then replaces the
// target as AtomicFileWriter::Commit does. The folder and everything left in it are
// removed when the staging ends.
class StagingFolder {
 public:
  StagingFolder() = default;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder();

  // Resolves the target and makes the folder.
  [[nodiscard]] FILERESULT Open(const std::filesystem::path& target);
  // A new file in the folder, open for reading and writing (close-on-exec), or -1.
  [[nodiscard]] FILERESULT CreateFile(std::string_view name, int& fd);
  // Copies one file of the folder to a new one.
  [[nodiscard]] FILERESULT CopyFile(std::string_view from, std::string_view to);
  // The path of a file in the folder.
  std::filesystem::path Path(std::string_view name) const;
  // Puts the folder's file `name` in the target's place (owner, permissions, flush,
  // rename, folder flush). `readFd` as in AtomicFileWriter::Commit.
  [[nodiscard]] FILERESULT Commit(std::string_view name, int* readFd = nullptr);
  // Removes the folder with everything in it.
  void Remove();

  const std::filesystem::path& target() const { return target_.path; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  int dirFd_ = -1;   // the target's folder
  int workFd_ = -1;  // ours
  std::string workName_;
  std::filesystem::path folder_;
  SAVETARGET target_;
  mode_t newFileMode_ = 0;  // what a new file gets here (umask, default ACL), for a new target
};

// Writes all `length` bytes to `fd`, retrying short and interrupted writes. False on a
// failure, with the errno (EIO for a write that made no progress) in `error`.
bool WriteAllToFd(int fd, const void* data, size_t length, int& error);

// Reads a whole file. False when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);
// Writes bytes atomically as above. 0 success, 1 cannot create (or the target may not
// be replaced), 2 write failure. `result`, when given, says why.
int WriteWholeFileAtomically(const std::filesystem::path& path, const void* data, size_t length,
                             FILERESULT* result = nullptr);

// The longest file name the folders we write to take.
constexpr size_t kMaxFileNameBytes = 255;
// A name for a temporary file or folder beside `leaf`: "." + leaf + "." + six random
// characters + ".tmp", with the leaf cut (at a character boundary) so that the whole
// fits kMaxFileNameBytes. Exposed for tests.
std::string TemporaryNameFor(std::string_view leaf);

}  // namespace tessaly
