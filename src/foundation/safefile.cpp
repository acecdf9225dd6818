/*
 * Prepares new content under a temporary name and swaps it in for the target. AtomicFileWriter
 * fills one temporary file, StagingFolder a private folder of them; both resolve the target first,
 * hold its folder open as a descriptor and finish in the shared Replace. The order is Open, then
 * the writing or copying, then Commit; Abort, Remove or a destructor clears away what is left.
 * Failures come back as FILERESULT values with the errno, which is why errno is saved before any
 * cleanup call that could change it.
 */
#include "foundation/safefile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <vector>

namespace tessaly {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 100;
constexpr char kTemporarySuffix[] = ".tmp";
constexpr size_t kRandomLength = 6;

FILERESULT Fault(FileFault fault, int error) { return FILERESULT{fault, error, 0}; }

// Leaves -1 behind, so a second close does nothing and cleanup code need not know what is open.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string RandomCharacters(size_t count) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<unsigned char> bytes(count);
  ssize_t got = ::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK);
  if (got != static_cast<ssize_t>(bytes.size())) {
    // No entropy yet: names only need to differ, and O_EXCL catches a clash.
    static std::atomic<uint64_t> counter{0};
    // The counter's large step separates calls made within one clock tick, and the process id
    // separates programs running at the same moment.
    uint64_t mix = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (static_cast<uint64_t>(::getpid()) << 32) ^ counter.fetch_add(0x9E3779B97F4A7C15ull);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
      // The top byte is used because the low bits of such a multiply-and-add generator repeat
      // after short periods.
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string out;
  // sizeof counts the closing null, hence the minus one: 62 characters remain, and byte 65 gives
  // index 3, "d".
  for (unsigned char b : bytes) out.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  return out;
}

// A bare name such as "a.txt" has an empty parent path, which open would reject, so "." stands in
// for it.
int OpenFolder(const fs::path& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Calls make(name) with fresh temporary names until one is free. make returns true on
// success and leaves errno set otherwise.
template <typename Make>
FILERESULT MakeUnique(std::string_view leaf, std::string& name, Make make) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    name = TemporaryNameFor(leaf);
    if (make(name)) return {};
    // Only a taken name is worth another try; a full disk or a missing permission would defeat the
    // next name too. The name is cleared on failure so that later cleanup finds nothing to delete.
    if (errno != EEXIST) {
      const int error = errno;
      name.clear();
      return Fault(FileFault::CannotCreate, error);
    }
  }
  name.clear();
  return Fault(FileFault::CannotCreate, EEXIST);
}

// The old file's owner and group where we may set them (root always; others only a
// group they belong to), then its permissions, which chown may have cut. A new target
// gets `newMode` when given.
void ApplyOwnerAndMode(int fd, const SAVETARGET& target, mode_t newMode) {
  if (!target.exists) {
    // AtomicFileWriter passes 0 because its new file already got its mode at creation.
    // StagingFolder passes the mode it recorded, since the file being committed may have been made
    // by an outside program.
    if (newMode != 0) (void)::fchmod(fd, newMode);
    return;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && (st.st_uid != target.uid || st.st_gid != target.gid)) {
    // An ordinary user may not give a file away, so the joint change can fail; an owner of -1
    // means "leave as is" and lets the group be tried alone.
    if (::fchown(fd, target.uid, target.gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), target.gid);
  }
  (void)::fchmod(fd, target.mode);
}

// Flushes and closes `fd` (the file `name` in `fromDir`), renames it to `leaf` in
// `toDir` and flushes that folder. The file is unlinked when it did not get there.
FILERESULT Replace(int& fd, int fromDir, const std::string& name, int toDir, const std::string& leaf,
                   int* readFd) {
  if (readFd) *readFd = -1;
  FILERESULT result;
  // Flushed before the rename, so that a crash cannot leave the target's name on data that never
  // reached the disk.
  if (::fsync(fd) != 0) result = Fault(FileFault::WriteFailed, errno);
  // Some file systems report a failed write only at close. An earlier fsync fault is kept, as it
  // came first.
  if (::close(fd) != 0 && result.ok()) result = Fault(FileFault::WriteFailed, errno);
  fd = -1;
  // Opened while the temporary name still leads to our file; after the rename, another process
  // might put a different file at the target's name. The descriptor follows the file itself, so
  // the rename does not disturb it.
  if (result.ok() && readFd) *readFd = ::openat(fromDir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (result.ok() && ::renameat(fromDir, name.c_str(), toDir, leaf.c_str()) != 0)
    result = Fault(FileFault::RenameFailed, errno);
  if (!result.ok()) {
    ::unlinkat(fromDir, name.c_str(), 0);
    if (readFd) CloseFd(*readFd);
    return result;
  }
  // The rename is only as durable as the folder that holds it.
  if (::fsync(toDir) != 0) {
    // There is nothing to unlink here: the temporary name went away with the rename, and the new
    // content already stands at the target.
    result = Fault(FileFault::FolderSyncFailed, errno);
    if (readFd) CloseFd(*readFd);
  }
  return result;
}

const char* FileTypeName(mode_t type) {
  switch (type) {
    case S_IFDIR:
      return "folder";
    case S_IFIFO:
      return "FIFO";
    case S_IFCHR:
      return "character device";
    case S_IFBLK:
      return "block device";
    case S_IFSOCK:
      return "socket";
    default:
      return "special file";
  }
}

}  // namespace

std::string TemporaryNameFor(std::string_view leaf) {
  // Two dots, six random characters and the four of ".tmp" leave 255 - 12 = 243 bytes for the
  // leaf. If byte 243 is the second half of a two-byte character, the loop below steps back to 242
  // and drops the first half as well.
  const size_t room = kMaxFileNameBytes - 2 - kRandomLength - (sizeof kTemporarySuffix - 1);
  size_t keep = leaf.size();
  if (keep > room) {
    keep = room;
    // Never cut a multi-byte character in two.
    while (keep > 0 && (static_cast<unsigned char>(leaf[keep]) & 0xC0) == 0x80) --keep;
  }
  std::string name = ".";
  name.append(leaf.substr(0, keep));
  name += '.';
  name += RandomCharacters(kRandomLength);
  name += kTemporarySuffix;
  return name;
}

std::string DescribeFileResult(const FILERESULT& r) {
  auto reason = [&r]() { return std::error_code(r.error, std::generic_category()).message(); };
  switch (r.fault) {
    case FileFault::None:
      return {};
    case FileFault::NotRegularFile:
      return std::string("the target is a ") + FileTypeName(r.type) + ", not a regular file";
    case FileFault::BadLink:
      // The error is 0 when the links' text and the kernel lead to different files; no system call
      // failed then, so no reason is added.
      return "the symbolic link cannot be followed to a file" + (r.error ? ": " + reason() : std::string());
    case FileFault::CannotCreate:
      return "no file can be created in the target's folder: " + reason();
    case FileFault::WriteFailed:
      return "writing the file failed: " + reason();
    case FileFault::RenameFailed:
      return "the new file could not replace the target: " + reason();
    case FileFault::FolderSyncFailed:
      return "the target's folder could not be flushed to disk: " + reason();
  }
  return {};
}

// Follows the links twice: stat lets the kernel do it, and the loop reads each link's text to
// learn the final name. That name is needed because renaming over a link would replace the link,
// not the file it leads to.
FILERESULT ResolveSaveTarget(const fs::path& path, SAVETARGET& target) {
  target = SAVETARGET{};
  if (path.empty()) return Fault(FileFault::CannotCreate, ENOENT);
  // What the whole chain leads to, as the kernel follows it (this also sees through
  // /proc/self/fd links, whose text is no path).
  struct stat followed;
  const bool reachable = ::stat(path.c_str(), &followed) == 0;
  const int statError = errno;
  if (reachable && !S_ISREG(followed.st_mode))
    return FILERESULT{FileFault::NotRegularFile, 0, followed.st_mode & S_IFMT};
  // Other stat failures go on to the loop, since ENOENT may be a new file or a dangling link, and
  // both give a name to create.
  if (!reachable && statError == ELOOP) return Fault(FileFault::BadLink, ELOOP);

  fs::path p = path;
  // Passes 0 to 40 follow forty links and leave one pass to examine what the fortieth led to; a
  // forty-first link ends in ELOOP.
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      const int error = errno;
      if (error != ENOENT) return Fault(FileFault::CannotCreate, error);
      // The links lead to a file that is there, yet their text names nothing (a
      // deleted file's /proc link): there is no name to write to.
      if (reachable) return Fault(FileFault::BadLink, ENOENT);
      target.path = p;  // a missing file, or the one a dangling link names
      return {};
    }
    if (S_ISLNK(st.st_mode)) {
      std::error_code ec;
      const fs::path link = fs::read_symlink(p, ec);
      if (ec) return Fault(FileFault::BadLink, ec.value());
      // A link "/a/b/cur" reading "../x" becomes "/a/b/../x". The ".." stays for the kernel to
      // resolve, because striking it out as text goes wrong when "b" is itself a link.
      p = link.is_absolute() ? link : p.parent_path() / link;
      continue;
    }
    if (!S_ISREG(st.st_mode)) return FILERESULT{FileFault::NotRegularFile, 0, st.st_mode & S_IFMT};
    // The text of a /proc/self/fd link may by now name another file, and saving there would
    // overwrite something the given path does not reach.
    if (reachable && (st.st_dev != followed.st_dev || st.st_ino != followed.st_ino))
      return Fault(FileFault::BadLink, 0);
    target.path = p;
    target.exists = true;
    target.uid = st.st_uid;
    target.gid = st.st_gid;
    target.mode = st.st_mode & 07777;
    return {};
  }
  return Fault(FileFault::BadLink, ELOOP);
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

FILERESULT AtomicFileWriter::Open(const fs::path& target) {
  // Lets one writer be used again: an unfinished earlier file is dropped first.
  Abort();
  writeError_ = {};
  FILERESULT r = ResolveSaveTarget(target, target_);
  if (!r.ok()) return r;
  const std::string leaf = target_.path.filename().native();
  // A path such as "new/" with nothing there resolves as a missing file but has an empty last
  // part, so there is no name to rename to.
  if (leaf.empty() || leaf == "." || leaf == "..")
    return FILERESULT{FileFault::NotRegularFile, EISDIR, S_IFDIR};
  dirFd_ = OpenFolder(target_.path.parent_path());
  if (dirFd_ < 0) return Fault(FileFault::CannotCreate, errno);
  r = MakeUnique(leaf, tempName_, [this](const std::string& name) {
    // O_EXCL turns a taken name into EEXIST, on which MakeUnique tries another, and reading is
    // allowed for ReadBack. Beside an existing target the file starts as 0600, so nobody else can
    // open the new content before Commit sets the old permissions; a new target takes 0666 less
    // the umask.
    fd_ = ::openat(dirFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                   target_.exists ? 0600 : 0666);
    return fd_ >= 0;
  });
  if (!r.ok()) CloseFd(dirFd_);
  return r;
}

bool AtomicFileWriter::Write(const void* data, size_t length) {
  if (fd_ < 0) return false;
  int error = 0;
  if (WriteAllToFd(fd_, data, length, error)) return true;
  // Commit does not consult this, so after a false result the caller drops the writer instead, as
  // WriteWholeFileAtomically does.
  writeError_ = Fault(FileFault::WriteFailed, error);
  return false;
}

bool AtomicFileWriter::Seek(long long offset) {
  if (fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset))
    return true;
  writeError_ = Fault(FileFault::WriteFailed, fd_ >= 0 ? errno : EBADF);
  return false;
}

bool AtomicFileWriter::ReadBack(std::string& out) const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  out.assign(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < out.size()) {
    // pread leaves the file position alone, so a later Write goes on where the last one stopped.
    // An end of file before the size from fstat counts as a failure.
    ssize_t n = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

FILERESULT AtomicFileWriter::Commit(int* readFd) {
  if (readFd) *readFd = -1;
  if (fd_ < 0) return Fault(FileFault::WriteFailed, EBADF);
  // Must come before Replace, which closes the descriptor; the file thus has its final owner and
  // mode before it takes the target's name.
  ApplyOwnerAndMode(fd_, target_, 0);
  FILERESULT r = Replace(fd_, dirFd_, tempName_, dirFd_, target_.path.filename().native(), readFd);
  tempName_.clear();  // renamed, or already unlinked
  CloseFd(dirFd_);
  return r;
}

void AtomicFileWriter::Abort() {
  CloseFd(fd_);
  // Needs the folder's descriptor, which is therefore closed last. After a Commit the name is
  // empty and nothing is deleted.
  if (!tempName_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  tempName_.clear();
  CloseFd(dirFd_);
}

StagingFolder::~StagingFolder() { Remove(); }

FILERESULT StagingFolder::Open(const fs::path& target) {
  Remove();
  FILERESULT r = ResolveSaveTarget(target, target_);
  if (!r.ok()) return r;
  const std::string leaf = target_.path.filename().native();
  if (leaf.empty() || leaf == "." || leaf == "..")
    return FILERESULT{FileFault::NotRegularFile, EISDIR, S_IFDIR};
  const fs::path parent = target_.path.parent_path();
  dirFd_ = OpenFolder(parent);
  if (dirFd_ < 0) return Fault(FileFault::CannotCreate, errno);
  r = MakeUnique(leaf, workName_,
                 [this](const std::string& name) { return ::mkdirat(dirFd_, name.c_str(), 0700) == 0; });
  if (!r.ok()) {
    CloseFd(dirFd_);
    return r;
  }
  // Held open so that the files inside are reached through this folder itself, not by looking its
  // path up again.
  workFd_ = ::openat(dirFd_, workName_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (workFd_ < 0) {
    const int error = errno;
    ::unlinkat(dirFd_, workName_.c_str(), AT_REMOVEDIR);
    workName_.clear();
    CloseFd(dirFd_);
    return Fault(FileFault::CannotCreate, error);
  }
  // Outside programs need a path, not a descriptor. The failure branches above clear workName_, so
  // whenever Remove sees a work name, folder_ is set too.
  folder_ = (parent.empty() ? fs::path(".") : parent) / workName_;
  return {};
}

FILERESULT StagingFolder::CreateFile(std::string_view name, int& fd) {
  fd = -1;
  if (workFd_ < 0) return Fault(FileFault::CannotCreate, EBADF);
  const std::string n(name);
  fd = ::openat(workFd_, n.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return Fault(FileFault::CannotCreate, errno);
  struct stat st;
  // The first file created shows what 0666 becomes here, for example 0644 under a umask of 022.
  // Commit uses it for a new target, so one CreateFile must come before.
  if (newFileMode_ == 0 && ::fstat(fd, &st) == 0) newFileMode_ = st.st_mode & 07777;
  return {};
}

FILERESULT StagingFolder::CopyFile(std::string_view from, std::string_view to) {
  if (workFd_ < 0) return Fault(FileFault::CannotCreate, EBADF);
  const std::string f(from);
  int in = ::openat(workFd_, f.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return Fault(FileFault::WriteFailed, errno);
  int out = -1;
  FILERESULT r = CreateFile(to, out);
  bool copyRange = true;
  std::vector<char> buffer;
  while (r.ok()) {
    ssize_t n = -1;
    if (copyRange) {
      // With null offsets the call moves both file positions, so if the kernel refuses part-way,
      // the read and write loop carries on from the same place.
      n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
      // These errors mean that the kernel or file system cannot copy this way, not that the data
      // is bad, so the copy changes to a 64 KiB buffer.
      if (n < 0 && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP)) {
        copyRange = false;
        continue;
      }
    } else {
      buffer.resize(1 << 16);
      n = ::read(in, buffer.data(), buffer.size());
      int error = 0;
      if (n > 0 && !WriteAllToFd(out, buffer.data(), static_cast<size_t>(n), error)) {
        r = Fault(FileFault::WriteFailed, error);
        break;
      }
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r = Fault(FileFault::WriteFailed, errno);
    // Zero is the end of the input; a positive count means there may be more.
    if (n <= 0) break;
  }
  ::close(in);
  CloseFd(out);
  return r;
}

fs::path StagingFolder::Path(std::string_view name) const { return folder_ / std::string(name); }

FILERESULT StagingFolder::Commit(std::string_view name, int* readFd) {
  if (readFd) *readFd = -1;
  if (workFd_ < 0) return Fault(FileFault::WriteFailed, EBADF);
  const std::string n(name);
  // Opened by name because an outside program may have replaced the file since CreateFile. A link
  // in its place is refused, and a read-only descriptor is enough to change owner and mode and to
  // flush.
  int fd = ::openat(workFd_, n.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Fault(FileFault::WriteFailed, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fault(FileFault::WriteFailed, EINVAL);
  }
  ApplyOwnerAndMode(fd, target_, newFileMode_);
  // The work folder lies inside the target's folder, so this is a rename from a folder to its
  // parent. On failure Replace unlinks the staged file.
  return Replace(fd, workFd_, n, dirFd_, target_.path.filename().native(), readFd);
}

void StagingFolder::Remove() {
  CloseFd(workFd_);
  if (!workName_.empty()) {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    // Whatever an outside program left in our folder goes with it; links are removed,
    // never followed.
    fs::remove_all(folder_, ec);
  }
  workName_.clear();
  folder_.clear();
  CloseFd(dirFd_);
  // The next Open may be for another folder with other defaults, so the mode is measured afresh.
  newFileMode_ = 0;
}

bool WriteAllToFd(int fd, const void* data, size_t length, int& error) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0 && errno == EINTR) continue;
    // If 4 of 10 bytes are taken, the loop goes on with the other 6. A write of zero bytes would
    // repeat without end, so it counts as an I/O error.
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool ReadWholeFile(const fs::path& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  out.clear();
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // Bytes added after fstat are not read, while a file that shrank meanwhile fails here with its
  // partial text left in `out`.
  if (got != out.size()) return false;  // shorter than its reported size
  return true;
}

int WriteWholeFileAtomically(const fs::path& path, const void* data, size_t length, FILERESULT* result) {
  AtomicFileWriter w;
  FILERESULT r = w.Open(path);
  int code = 1;
  if (r.ok()) {
    // From here the temporary file exists, so a failure counts as 2. That includes a failed folder
    // flush, after which the target already holds the new data. When Write fails, the writer's
    // destructor removes the temporary file.
    code = 2;
    if (!w.Write(data, length))
      r = w.writeError();
    else
      r = w.Commit();
    if (r.ok()) code = 0;
  }
  if (result) *result = r;
  return code;
}

}  // namespace tessaly
