// Saving onto odd targets: what is not a regular file is refused, links are followed,
// owners and permissions are kept, long names fit, and the old file survives every
// failure. Each case is saved both plainly and through the node-building staging.
#include "foundation/safefile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/config.h"
#include "support/fixtures.h"
#include "wad/wad.h"
#include "wad/wadsave.h"

// Handed to posix_spawn below, so the shell it starts gets this process's own environment.
extern char** environ;

namespace tessaly {
namespace {

namespace fs = std::filesystem;

// These eight bytes form no wad, so a target that still compares equal to them was not replaced by
// a save.
const std::vector<uint8_t> kOld = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// Builds a two-lump wad: an empty MAP01 marker at index 0 and THINGS at index 1, filled with
// `payload` bytes. IsNewWad relies on that order and count; the payload sets how much room a save
// needs, which the full file system case makes use of.
WadPtr NewWad(size_t payload = 64) {
  WadPtr wad = CreateWad();
  CreateLump(wad.get(), "MAP01", -1);
  const int32_t things = CreateLump(wad.get(), "THINGS", -1);
  std::vector<uint8_t> bytes(payload, 0x5A);
  SetLump(wad.get(), things, bytes.data(), bytes.size());
  return wad;
}

// Our own temporary names: ".<name>.<six>.tmp".
std::vector<std::string> Temporaries(const fs::path& folder) {
  // The error_code form makes a folder that cannot be opened count as empty instead of throwing.
  // Subfolders are not entered, so a caller has to name the folder in which the temporary would
  // appear.
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string n = e.path().filename().native();
    // The size test has to come first: for a name under four bytes, size() - 4 would wrap round
    // and substr would throw.
    if (n.size() > 4 && n[0] == '.' && n.substr(n.size() - 4) == ".tmp") found.push_back(n);
  }
  return found;
}

// Recognises a saved file by the shape NewWad gives it, two lumps with THINGS second. The payload
// is not compared, and a file that OpenWad cannot open gives false.
bool IsNewWad(const fs::path& file) {
  WadPtr wad = OpenWad(file);
  return wad && GetLumpCount(wad.get()) == 2 && GetLumpNameString(wad.get(), 1) == "THINGS";
}

// Selects the overload of WriteWadFile that Save calls: the wad and target alone, or also a map
// list and a builder callback.
enum class Mode { Plain, Staged };

WADWRITERESULT Save(Mode mode, const fs::path& target, size_t payload = 64) {
  WadPtr wad = NewWad(payload);
  if (mode == Mode::Plain) return WriteWadFile(wad.get(), target);
  ConfigPtr maps = ConfigCreate();
  // The atom has the same name as the marker NewWad creates, so the builder has a map to work on
  // and a good staged save can report NodesOutcome::Built.
  ConfigSetAtom(maps.get(), u"MAP01");
  // A builder that leaves its copy as it is: the staged copy then replaces the target.
  return WriteWadFile(wad.get(), target, maps.get(),
                      [](const fs::path& file, std::u16string_view) { return fs::exists(file); });
}

TEST(TemporaryNames, FitTheNameLimitWithoutCuttingACharacter) {
  // The additions are a dot, a dot, six characters and ".tmp", 12 bytes together. A leaf of 243
  // bytes therefore gives exactly 255, and 244 is the first length that has to be cut; the list
  // tests both sides of that edge.
  for (size_t length : {1u, 100u, 243u, 244u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string leaf(length, 'w');
    const std::string name = TemporaryNameFor(leaf);
    EXPECT_LE(name.size(), kMaxFileNameBytes);
    EXPECT_EQ(name[0], '.');
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    // Short leaves must appear whole after the leading dot, longer ones with their first 243
    // bytes: for a length of 250 the comparison covers 243 bytes and the last seven are lost.
    EXPECT_EQ(name.substr(1, std::min<size_t>(length, 243)), leaf.substr(0, std::min<size_t>(length, 243)));
  }
  // 127 two-byte characters: the cut falls between characters.
  std::string accents;
  // Each pass adds one UTF-8 character of two bytes, 254 bytes in the end. The 243 bytes available
  // are an odd number, so a cut made purely by bytes would leave half a character.
  for (int i = 0; i < 127; ++i) accents += "\xC3\xA9";
  const std::string name = TemporaryNameFor(accents);
  EXPECT_LE(name.size(), kMaxFileNameBytes);
  // Subtracting the 12 added bytes leaves the kept part of the leaf; an even length means that it
  // ends on a whole character.
  EXPECT_EQ((name.size() - 12) % 2, 0u);
  // The same leaf must give different names on two calls, otherwise two saves of one file could
  // collide on their temporary.
  EXPECT_NE(TemporaryNameFor("a"), TemporaryNameFor("a"));
}

// GoogleTest constructs a new fixture, and with it a new TempDir member, for each mode. The cases
// of one mode then share that folder and keep apart through numbered subfolders.
class OddTargets : public ::testing::TestWithParam<Mode> {
 protected:
  test::TempDir dir{"oddtargets"};
};

TEST_P(OddTargets, AreRefusedOrSavedAndTheOldFileSurvives) {
  const Mode mode = GetParam();
  // Root can give files away and ignores folder permissions, so two of the cases below are
  // arranged and checked differently for it.
  const bool root = ::geteuid() == 0;
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
  // master stays open until the loop is done, because the device node behind ptsname goes away
  // with it.
  int pty = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(pty, 0);
  ASSERT_EQ(::grantpt(pty), 0);
  ASSERT_EQ(::unlockpt(pty), 0);
  // ptsname may return a static buffer that a later call overwrites; the path takes its own copy.
  const fs::path ptyPath = ::ptsname(pty);
  int pipeFds[2];
  // Both ends stay open until the loop has finished, so the /proc/self/fd path of the pipe case
  // still resolves when Save looks at it.
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);

  struct Case {
    const char* what;
    // Makes the situation in the case's own folder; the path to save to.
    std::function<fs::path(const fs::path& d)> arrange;
    // Also decides which checks the loop makes: with None the file from `holder` is examined, with
    // another value the result must have a description that is not empty.
    FileFault fault;
    // The file that must hold the new wad afterwards (saved), or the old bytes (refused).
    std::function<fs::path(const fs::path& d)> holder;
    // Runs after a save whether it succeeded or was refused, and may be left out. Refused cases
    // use it to show that the odd target is still what it was.
    std::function<void(const fs::path& d)> extra = {};
  };
  auto old = [](const fs::path& p) {
    test::WriteFileBytes(p, kOld);
    return p;
  };
  auto same = [](const char* name) { return [name](const fs::path& d) { return d / name; }; };
  // Stands in for `holder` in refused cases. The loop calls `holder` only when the expected fault
  // is None, so the empty path is not used.
  auto none = [](const fs::path&) { return fs::path(); };
  // 246 + 4 gives 250 bytes and 251 + 4 gives 255. Both names are legal themselves, but neither
  // leaves the 12 bytes a temporary name adds, so saving depends on the shortening tested above.
  const std::string longName250 = std::string(246, 'n') + ".wad",
                    longName255 = std::string(251, 'n') + ".wad";
  const Case cases[] = {
      {"a regular file", [&](const fs::path& d) { return old(d / "t.wad"); }, FileFault::None, same("t.wad")},
      {"a FIFO",
       [](const fs::path& d) {
         ::mkfifo((d / "fifo.wad").c_str(), 0600);
         // Opening a FIFO for writing only blocks until a reader appears, and there is none here:
         // a save that did so before checking the file type would hang instead of failing.
         return d / "fifo.wad";
       },
       FileFault::NotRegularFile, none, [](const fs::path& d) { EXPECT_TRUE(fs::is_fifo(d / "fifo.wad")); }},
      {"a pseudo-terminal we opened (a device node)", [&](const fs::path&) { return ptyPath; },
       FileFault::NotRegularFile, none,
       [&](const fs::path&) { EXPECT_TRUE(fs::is_character_file(ptyPath)); }},
      {"a link to that pseudo-terminal",
       [&](const fs::path& d) {
         // The link itself is harmless to replace, so the refusal has to come from the type of
         // what it leads to.
         fs::create_symlink(ptyPath, d / "tty.wad");
         return d / "tty.wad";
       },
       FileFault::NotRegularFile, none,
       [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "tty.wad")); }},
      {"a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "folder.wad");
         return d / "folder.wad";
       },
       FileFault::NotRegularFile, none,
       [](const fs::path& d) { EXPECT_TRUE(fs::is_directory(d / "folder.wad")); }},
      {"a descriptor link to a pipe",
       [&](const fs::path&) { return "/proc/self/fd/" + std::to_string(pipeFds[1]); },
       FileFault::NotRegularFile, none},
      {"a link to a file in another folder",
       [&](const fs::path& d) {
         fs::create_directory(d / "real");
         old(d / "real" / "t.wad");
         // The link text is relative and counts from the folder of the link, not from the working
         // directory. The new bytes must arrive in real/t.wad while link.wad stays a link.
         fs::create_symlink("real/t.wad", d / "link.wad");
         return d / "link.wad";
       },
       FileFault::None, same("real/t.wad"),
       [](const fs::path& d) {
         EXPECT_TRUE(fs::is_symlink(d / "link.wad"));
         EXPECT_TRUE(Temporaries(d).empty());
       }},
      {"a chain of links",
       [&](const fs::path& d) {
         old(d / "end.wad");
         fs::create_symlink("end.wad", d / "b.wad");
         // One link holds a bare name and the other the path built from `d`, so following the
         // chain a.wad, b.wad, end.wad needs both forms.
         fs::create_symlink(d / "b.wad", d / "a.wad");
         return d / "a.wad";
       },
       FileFault::None, same("end.wad"),
       [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "a.wad") && fs::is_symlink(d / "b.wad")); }},
      {"a dangling link creates the file it names",
       [](const fs::path& d) {
         fs::create_symlink("made.wad", d / "dangling.wad");
         return d / "dangling.wad";
       },
       FileFault::None, same("made.wad"),
       [](const fs::path& d) { EXPECT_TRUE(fs::is_symlink(d / "dangling.wad")); }},
      {"a loop of links",
       [](const fs::path& d) {
         fs::create_symlink("loop2.wad", d / "loop1.wad");
         fs::create_symlink("loop1.wad", d / "loop2.wad");
         return d / "loop1.wad";
       },
       FileFault::BadLink, none},
      {"a descriptor link to a file",
       [&](const fs::path& d) {
         old(d / "byfd.wad");
         // The descriptor must outlive this function, because its /proc path is resolved later,
         // during the save. Being static, it can be closed by the next run of the case, which
         // comes with the other mode.
         static int fd = -1;
         if (fd >= 0) ::close(fd);
         fd = ::open((d / "byfd.wad").c_str(), O_RDONLY | O_CLOEXEC);
         return fs::path("/proc/self/fd/" + std::to_string(fd));
       },
       FileFault::None, same("byfd.wad")},
      {"a file owned by another user",
       [&](const fs::path& d) {
         old(d / "theirs.wad");
         if (root) {
           // Changing the owner needs root. For other users the file keeps their own id and the
           // case checks just the mode.
           EXPECT_EQ(::chown((d / "theirs.wad").c_str(), 65534, 65534), 0);
         }
         ::chmod((d / "theirs.wad").c_str(), 0640);
         return d / "theirs.wad";
       },
       FileFault::None, same("theirs.wad"),
       [&](const fs::path& d) {
         struct stat st;
         ASSERT_EQ(::stat((d / "theirs.wad").c_str(), &st), 0);
         if (root) {
           EXPECT_EQ(st.st_uid, 65534u);
           EXPECT_EQ(st.st_gid, 65534u);
         }
         // The mask removes the file type bits that st_mode also carries, leaving permissions and
         // the set-id and sticky bits.
         EXPECT_EQ(st.st_mode & 07777, 0640u);
       }},
      {"a 250-byte name", [&](const fs::path& d) { return old(d / longName250); }, FileFault::None,
       [&](const fs::path& d) { return d / longName250; }},
      {"a 255-byte name", [&](const fs::path& d) { return old(d / longName255); }, FileFault::None,
       [&](const fs::path& d) { return d / longName255; }},
      {"a folder that cannot be written",
       [&](const fs::path& d) {
         fs::create_directory(d / "ro");
         old(d / "ro" / "t.wad");
         if (root) {
           // Permissions do not stop root: the folder is renamed away instead.
           fs::rename(d / "ro", d / "moved");
         } else {
           ::chmod((d / "ro").c_str(), 0555);
         }
         // For root the folder in this path no longer exists, for others it exists without write
         // permission; CannotCreate is expected either way.
         return d / "ro" / "t.wad";
       },
       FileFault::CannotCreate, none,
       [&](const fs::path& d) {
         const fs::path kept = root ? d / "moved" / "t.wad" : d / "ro" / "t.wad";
         EXPECT_EQ(test::ReadFileBytes(kept), kOld);
         EXPECT_TRUE(Temporaries(kept.parent_path()).empty());
         // Deleting t.wad needs write permission on its folder, so an ordinary user could not
         // clear the test folder without this.
         if (!root) ::chmod((d / "ro").c_str(), 0755);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case keeps the leftovers of one from being counted by the Temporaries
    // check of the next.
    const fs::path d = dir / ("case" + std::to_string(n++));
    fs::create_directory(d);
    const fs::path target = c.arrange(d);
    const WADWRITERESULT r = Save(mode, target);
    EXPECT_EQ(r.file.fault, c.fault) << DescribeFileResult(r.file);
    if (c.fault == FileFault::None) {
      EXPECT_TRUE(IsNewWad(c.holder(d)));
      // symlink_status does not follow links, so this fails if the file holding the new wad has
      // itself become a link.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(c.holder(d))));
      EXPECT_EQ(r.nodes, mode == Mode::Plain ? NodesOutcome::NotAsked : NodesOutcome::Built);
    } else {
      EXPECT_FALSE(DescribeFileResult(r.file).empty());
    }
    if (c.extra) c.extra(d);
    // Nothing of ours stays beside the target, and nothing else was made there.
    EXPECT_TRUE(Temporaries(d).empty());
  }
  ::close(pty);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

// The function supplies the suffix of the test name, which would otherwise be a bare index.
INSTANTIATE_TEST_SUITE_P(PlainAndStaged, OddTargets, ::testing::Values(Mode::Plain, Mode::Staged),
                         [](const auto& info) { return info.param == Mode::Plain ? "Plain" : "Staged"; });

TEST(SafeSaving, NewFilesGetTheUmasksPermissionsAndOldOnesKeepTheirs) {
  test::TempDir dir("modes");
  // New files are normally asked for with 0666, and 0666 without the bits of 027 is 0640. The old
  // file gets 0604 below, a mode this umask would reduce to 0600, so finding 0604 afterwards means
  // the mode was carried over.
  const mode_t previous = ::umask(027);
  for (Mode mode : {Mode::Plain, Mode::Staged}) {
    SCOPED_TRACE(mode == Mode::Plain ? "plain" : "staged");
    // Without this the second mode would find the file of the first and test a replacement; on the
    // first pass there is nothing to remove and that is no error.
    fs::remove(dir / "new.wad");
    ASSERT_TRUE(Save(mode, dir / "new.wad").ok());
    EXPECT_EQ(fs::status(dir / "new.wad").permissions(), static_cast<fs::perms>(0640));
    test::WriteFileBytes(dir / "kept.wad", kOld);
    ::chmod((dir / "kept.wad").c_str(), 0604);
    ASSERT_TRUE(Save(mode, dir / "kept.wad").ok());
    EXPECT_EQ(fs::status(dir / "kept.wad").permissions(), static_cast<fs::perms>(0604));
  }
  // umask can be read only by setting it, so one call both restores the earlier value and reports
  // what was in force.
  EXPECT_EQ(::umask(previous), 027u);  // nobody changed it on the way
}

// The descriptors a program started without closing anything would inherit.
std::string InheritedDescriptors(const fs::path& out) {
  // The shell expands $$ to its own process id, so the listing shows what the shell inherited.
  // With -l, ls prints where each descriptor leads, which is the text the caller searches.
  const std::string script = "ls -l /proc/$$/fd > '" + out.native() + "' 2>&1";
  std::vector<std::string> args{"/bin/sh", "-c", script};
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, so that vector must stay unchanged until the
  // spawn is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // No file actions are passed, so a descriptor is closed in the child only if it is marked
  // close-on-exec. Failure is a nonzero return value and gives an empty string.
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::vector<uint8_t> bytes = test::ReadFileBytes(out);
  return std::string(bytes.begin(), bytes.end());
}

// Four things are open at once when the shell starts: the atomic writer, the staging folder, a
// file inside it, and the wad that reads from c.wad. They must all still be alive when the listing
// is taken.
TEST(SafeSaving, NoDescriptorOfASaveInProgressIsInherited) {
  test::TempDir dir("cloexec");
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(dir / "a.wad").ok());
  StagingFolder staging;
  ASSERT_TRUE(staging.Open(dir / "b.wad").ok());
  int fd = -1;
  ASSERT_TRUE(staging.CreateFile("x.wad", fd).ok());
  WadPtr wad = NewWad();
  ASSERT_TRUE(WriteWad(wad.get(), dir / "c.wad"));  // now reads from c.wad
  // The listing lies beside the test folder, not in it, so the shell's own output file cannot
  // match the search for that folder's path.
  const std::string listing = InheritedDescriptors(dir.path.parent_path() / "cloexec-listing.txt");
  // An empty listing would satisfy the search below without having shown anything.
  ASSERT_FALSE(listing.empty());
  EXPECT_EQ(listing.find(dir.path.native()), std::string::npos) << listing;
  ::close(fd);
  fs::remove(dir.path.parent_path() / "cloexec-listing.txt");
}

TEST(SafeSaving, AFullFileSystemFailsTheSaveAndKeepsTheOldFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a small file system needs root";
  test::TempDir dir("fullfs");
  const fs::path mnt = dir / "small";
  fs::create_directory(mnt);
  if (::mount("tessaly-test", mnt.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "a small tmpfs cannot be mounted here: " << std::strerror(errno);
  // Declared after `dir`, so it is destroyed first and the mount is gone before the folder around
  // it. MNT_DETACH lets the unmount succeed even while something on it is still in use.
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mnt};
  test::WriteFileBytes(mnt / "t.wad", kOld);
  // Fill it, leaving a little room.
  {
    int filler = ::open((mnt / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    std::vector<char> block(4096, 'f');
    // Stops at the first short or failed write, when no further whole block fits.
    while (::write(filler, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    }
    ::close(filler);
    // Shrinking the filler frees 16 * 4096 = 65536 bytes: plenty for the 64-byte payload, far too
    // little for the 204800 bytes requested below.
    fs::resize_file(mnt / "filler", fs::file_size(mnt / "filler") - 16 * 4096);
  }
  for (Mode mode : {Mode::Plain, Mode::Staged}) {
    SCOPED_TRACE(mode == Mode::Plain ? "plain" : "staged");
    // ENOSPC must arrive as the error of this save, with the old bytes still in place and no
    // temporary using up the remaining room.
    const WADWRITERESULT r = Save(mode, mnt / "t.wad", 200 * 1024);
    EXPECT_EQ(r.file.fault, FileFault::WriteFailed) << DescribeFileResult(r.file);
    EXPECT_EQ(r.file.error, ENOSPC);
    EXPECT_EQ(test::ReadFileBytes(mnt / "t.wad"), kOld);
    EXPECT_TRUE(Temporaries(mnt).empty());
    // Room for a small one is still there: the failed attempt left nothing behind.
    EXPECT_TRUE(Save(mode, mnt / "small.wad").ok());
    // Gives the room back, so that the staged pass starts with the same free space as the plain
    // one.
    fs::remove(mnt / "small.wad");
  }
}

}  // namespace
}  // namespace tessaly
