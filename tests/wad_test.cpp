/*
 * Checks that a wad is opened only when its header and directory are sound, and that its lumps
 * survive editing and writing. Tests build wad bytes in memory, put them in a temporary folder,
 * open them and compare names and data lump by lump, so differences in layout do not count. A
 * successful write makes the wad read its lumps from the new file, while a failed one must leave
 * the target and the folder as they were. The last suite repeats the round trip on both Freedoom
 * IWADs.
 */
#include "wad/wad.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/config.h"
#include "support/fixtures.h"

using namespace tessaly;
using namespace tessaly::test;
namespace fs = std::filesystem;

namespace {

using Lumps = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Covers the edge cases of a directory entry: a short name, a name that fills all eight
// characters, and a lump without data.
const Lumps kThreeLumps = {{"ONE", {1, 2, 3}}, {"EIGHTCHR", {4, 5}}, {"EMPTY", {}}};

// The lumps of a wad as (name, bytes), for comparing wads laid out differently.
Lumps Contents(const WAD* wad) {
  // A failed read is reported and stands in the list as empty data, so the positions of later
  // lumps do not shift.
  Lumps out;
  for (int32_t i = 0; i < GetLumpCount(wad); ++i) {
    auto data = ReadLump(wad, i);
    EXPECT_TRUE(data) << i;
    out.emplace_back(GetLumpNameString(wad, i), data ? *data : std::vector<uint8_t>{});
  }
  return out;
}

// Works on its own copy, so the good bytes can serve every damaged case. Writes the low 32 bits
// with the lowest byte first: -16 becomes F0 FF FF FF. At least four bytes must follow the given
// position.
std::vector<uint8_t> Patch(std::vector<uint8_t> bytes, size_t at, int64_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
  return bytes;
}

}  // namespace

TEST(WadOpen, DamagedFilesFailToOpenNamingTheFault) {
  TempDir dir("wadopen");
  const std::vector<uint8_t> good = BuildWadBytes("PWAD", kThreeLumps);
  // The directory is the last part of the built file, with 16 bytes per lump: offset at 0, size at
  // 4, name at 8. So dirAt + 16 + 4 is the size of lump 1.
  const size_t dirAt = good.size() - 3 * 16;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    WadFault fault;
    // Stays -1 when the fault lies in the header or the directory and no single lump is to blame.
    int32_t lump = -1;
  } cases[] = {
      {"eight-byte file", std::vector<uint8_t>(good.begin(), good.begin() + 8), WadFault::TruncatedHeader},
      {"wrong identification",
       [&] {
         auto b = good;
         b[0] = 'X';
         return b;
       }(),
       WadFault::BadIdentification},
      {"negative lump count", Patch(good, 4, -1), WadFault::NegativeLumpCount},
      {"huge lump count", Patch(good, 4, 0x7FFFFFFF), WadFault::DirectoryOutsideFile},
      {"count whose directory passes the end", Patch(good, 4, 4), WadFault::DirectoryOutsideFile},
      {"negative directory offset", Patch(good, 8, -16), WadFault::NegativeDirectoryOffset},
      {"directory offset beyond the end", Patch(good, 8, 100000), WadFault::DirectoryOutsideFile},
      {"truncated directory", std::vector<uint8_t>(good.begin(), good.end() - 5),
       WadFault::DirectoryOutsideFile},
      {"lump past the end", Patch(good, dirAt + 4, 1000), WadFault::LumpOutsideFile, 0},
      {"negative lump size", Patch(good, dirAt + 16 + 4, -3), WadFault::NegativeLumpSize, 1},
      {"negative lump offset", Patch(good, dirAt, -1), WadFault::LumpOutsideFile, 0},
  };
  // A count of 4 asks for 64 bytes of directory where 48 remain. For 0x7FFFFFFF entries the
  // directory size no longer fits in 32 bits, and the expected fault is still
  // DirectoryOutsideFile.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir / "bad.wad", c.bytes);
    WADOPENRESULT opened = OpenWad(dir / "bad.wad");
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.wad, nullptr);
    EXPECT_EQ(opened.fault, c.fault) << WadFaultText(opened.fault);
    EXPECT_EQ(opened.lump, c.lump);
  }
  WriteFileBytes(dir / "good.wad", good);
  WADOPENRESULT opened = OpenWad(dir / "good.wad");
  EXPECT_TRUE(opened);
  EXPECT_EQ(opened.fault, WadFault::None);
  WADOPENRESULT missing = OpenWad(dir / "missing.wad");
  EXPECT_EQ(missing.fault, WadFault::CannotOpen);
  // The system's error number is passed on, so a missing file can be told from other failures to
  // open.
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(OpenWad(dir.path).fault, WadFault::NotAFile);  // a folder is not a wad
}

TEST(WadOpen, FreeingAWadClosesItsFile) {
  TempDir dir("wadfree");
  WriteFileBytes(dir / "f.wad", BuildWadBytes("PWAD", kThreeLumps));
  WadPtr wad = OpenWad(dir / "f.wad");
  ASSERT_TRUE(wad);
  // The number is saved first because the wad is gone after FreeWad. Asking for the flags of a
  // closed descriptor returns -1; no other file may be opened in between, or the number could be
  // in use again.
  const int fd = wad->fd;
  ASSERT_GE(::fcntl(fd, F_GETFD), 0);
  FreeWad(std::move(wad));
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST(WadOpen, EmptyMarkerWithAnOddOffsetIsTolerated) {
  TempDir dir("wadmarker");
  auto bytes = BuildWadBytes("PWAD", kThreeLumps);
  // The last entry starts 16 bytes before the end, and its first four bytes are the offset. With a
  // size of 0 there is nothing to read there, so the offset does not matter.
  bytes = Patch(bytes, bytes.size() - 16, 0x7FFFFFF0);  // EMPTY's offset far past the end
  WriteFileBytes(dir / "m.wad", bytes);
  WadPtr wad = OpenWad(dir / "m.wad");
  ASSERT_TRUE(wad);
  EXPECT_EQ(GetLumpLength(wad.get(), 2), 0);
}

TEST(WadLumps, NamesLookupsAndEditing) {
  TempDir dir("wadlumps");
  WriteFileBytes(dir / "w.wad", BuildWadBytes("PWAD", kThreeLumps));
  WadPtr wad = OpenWad(dir / "w.wad");
  ASSERT_TRUE(wad);
  // The two numbers are the first and last index to search, both included, and -1 as the last
  // means up to the end. A search from 0 to 0 therefore still finds ONE.
  EXPECT_EQ(GetLumpIndex(wad.get(), 0, -1, "EIGHTCHR"), 1);
  EXPECT_EQ(GetLumpIndex(wad.get(), 0, -1, "one"), -1);  // case-sensitive
  EXPECT_EQ(GetLumpIndex(wad.get(), 2, -1, "ONE"), -1);
  EXPECT_EQ(GetLumpIndex(wad.get(), 0, 0, "ONE"), 0);
  // Eight bytes without room for a terminator, hence the comparison by memcmp.
  char name[8];
  ASSERT_TRUE(GetLumpNameA(wad.get(), 1, name));
  EXPECT_EQ(std::memcmp(name, "EIGHTCHR", 8), 0);
  EXPECT_EQ(GetLumpName(wad.get(), 0), u"ONE");
  EXPECT_FALSE(GetLumpNameA(wad.get(), 3, name));
  EXPECT_EQ(GetLumpLength(wad.get(), -1), -1);
  uint8_t buf[2];
  EXPECT_EQ(GetLump(wad.get(), 0, buf, 2), 2);  // capacity limits the copy
  EXPECT_EQ(buf[1], 2);
  EXPECT_EQ(GetLump(wad.get(), 9, buf, 2), -1);

  const uint8_t data[] = {9, 9, 9, 9};
  EXPECT_TRUE(SetLump(wad.get(), 0, data, 4));
  EXPECT_EQ(wad->lumps[0].source, LumpSource::Memory);
  EXPECT_FALSE(SetLump(wad.get(), 7, data, 4));
  // Inserting at 1 pushes the later lumps up, while -1 appends. The wad now holds five lumps, 0 to
  // 4.
  EXPECT_EQ(CreateLump(wad.get(), "NEW", 1), 1);
  EXPECT_EQ(CreateLump(wad.get(), "LAST", -1), 4);
  EXPECT_TRUE(SetLumpName(wad.get(), 1, "RENAMEDXX"));  // cut to 8
  EXPECT_EQ(GetLumpNameString(wad.get(), 1), "RENAMEDX");
  // The range includes both ends, so 5 lies outside the five lumps and the whole request is
  // refused with nothing deleted. The range 4 to 4 then removes just LAST.
  EXPECT_FALSE(DeleteMultipleLumps(wad.get(), 0, 5));
  EXPECT_TRUE(DeleteMultipleLumps(wad.get(), 4, 4));
  auto c = Contents(wad.get());
  ASSERT_EQ(c.size(), 4u);
  EXPECT_EQ(c[0].first, "ONE");
  EXPECT_EQ(c[0].second, std::vector<uint8_t>(data, data + 4));
  EXPECT_EQ(c[1].first, "RENAMEDX");
  EXPECT_EQ(c[2].first, "EIGHTCHR");
  EXPECT_EQ(c[3].first, "EMPTY");
}

TEST(WadWrite, EmptyWadIsAHeaderAndAnEmptyDirectory) {
  TempDir dir("wadempty");
  auto wad = CreateWad();
  ASSERT_TRUE(WriteWad(wad.get(), dir / "e.wad"));
  // Twelve bytes: the identification, a lump count of 0 and a directory offset of 12, which is
  // right behind the header.
  EXPECT_EQ(ReadFileBytes(dir / "e.wad"),
            (std::vector<uint8_t>{'P', 'W', 'A', 'D', 0, 0, 0, 0, 12, 0, 0, 0}));
  EXPECT_NE(wad->fd, -1);  // now reads from the new file
  EXPECT_FALSE(WriteWad(wad.get(), fs::path()));
}

TEST(WadWrite, RewritingItsOwnFileKeepsDataAndIdentification) {
  TempDir dir("wadself");
  WriteFileBytes(dir / "i.wad", BuildWadBytes("IWAD", kThreeLumps));
  WadPtr wad = OpenWad(dir / "i.wad");
  ASSERT_TRUE(wad);
  const uint8_t extra[] = {7};
  // The new lump lives in memory while the others are still in the file, so the write has to
  // gather data from both, partly from the very file it replaces.
  SetLump(wad.get(), CreateLump(wad.get(), "ADDED", -1), extra, 1);
  ASSERT_TRUE(WriteWad(wad.get(), dir / "i.wad"));
  auto bytes = ReadFileBytes(dir / "i.wad");
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "IWAD");
  // After the write even the added lump is read from disk.
  for (const LUMP& l : wad->lumps) EXPECT_EQ(l.source, LumpSource::File);
  Lumps expected = kThreeLumps;
  expected.push_back({"ADDED", {7}});
  EXPECT_EQ(Contents(wad.get()), expected);
  auto memory = DuplicateWadToMemory(wad.get());
  auto fresh = CreateWad();
  ASSERT_TRUE(WriteWad(fresh.get(), dir / "p.wad"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ReadFileBytes(dir / "p.wad").data()), 4), "PWAD");
  EXPECT_EQ(Contents(memory.get()), expected);
  // The copy holds all its data in memory and has no file of its own.
  EXPECT_EQ(memory->fd, -1);
}

TEST(WadWrite, FailedWriteLeavesTheOriginalAndTheWadUntouched) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  TempDir dir("wadro");
  WriteFileBytes(dir / "r.wad", BuildWadBytes("PWAD", kThreeLumps));
  auto before = ReadFileBytes(dir / "r.wad");
  WadPtr wad = OpenWad(dir / "r.wad");
  ASSERT_TRUE(wad);
  ::chmod(dir.path.c_str(), 0500);
  // Mode 0500 forbids creating files in the folder, so the write cannot even begin its temporary
  // file.
  EXPECT_FALSE(WriteWad(wad.get(), dir / "r.wad"));
  ::chmod(dir.path.c_str(), 0700);
  EXPECT_EQ(ReadFileBytes(dir / "r.wad"), before);
  EXPECT_EQ(Contents(wad.get()), kThreeLumps);
  // One entry means that only r.wad is there and no temporary was left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(WadWrite, FailureMidwayRemovesTheTemporaryAndKeepsTheTarget) {
  // A lump whose file data vanished makes the copy fail half-way, as root too.
  TempDir dir("wadmid");
  WriteFileBytes(dir / "src.wad", BuildWadBytes("PWAD", kThreeLumps));
  WriteFileBytes(dir / "target.wad", {1, 2, 3});
  WadPtr wad = OpenWad(dir / "src.wad");
  ASSERT_TRUE(wad);
  // The directory was read when the wad was opened, so the wad still expects its five data bytes.
  // Thirteen bytes cannot hold these behind a 12-byte header, and reading the lumps fails.
  ASSERT_EQ(::truncate((dir / "src.wad").c_str(), 13), 0);
  EXPECT_FALSE(WriteWad(wad.get(), dir / "target.wad"));
  EXPECT_EQ(ReadFileBytes(dir / "target.wad"), (std::vector<uint8_t>{1, 2, 3}));
  // Just the source and the target remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(WadWrite, NodeBuilderRunsForEachListedMapAfterTheFileIsInPlace) {
  TempDir dir("wadnodes");
  auto wad = CreateWad();
  CreateLump(wad.get(), "MAP01", -1);
  auto maps = ConfigCreate();
  ConfigSetAtom(maps.get(), u"MAP01");
  // The wad has no MAP02, yet the builder is called for it: the list alone decides, in its own
  // order.
  ConfigSetAtom(maps.get(), u"MAP02");
  std::vector<std::u16string> built;
  ASSERT_TRUE(WriteWad(wad.get(), dir / "n.wad", maps.get(), [&](const fs::path& p, std::u16string_view m) {
    EXPECT_TRUE(fs::exists(p));
    built.emplace_back(m);
    return true;
  }));
  EXPECT_EQ(built, (std::vector<std::u16string>{u"MAP01", u"MAP02"}));
}

class FreedoomWads : public ::testing::TestWithParam<const char*> {};

TEST_P(FreedoomWads, OpenReadAndRewriteKeepEveryLump) {
  fs::path original = FreedoomWad(GetParam());
  ASSERT_TRUE(fs::exists(original)) << "install the freedoom package";
  WadPtr wad = OpenWad(original);
  ASSERT_TRUE(wad);
  const Lumps lumps = Contents(wad.get());
  // Guards against a comparison that would pass because hardly anything was read.
  ASSERT_GT(lumps.size(), 1000u);
  TempDir dir("freedoom");
  // From here on wad reads from the copy, so the next comparison checks what was written, not the
  // installed file.
  ASSERT_TRUE(WriteWad(wad.get(), dir / "copy.wad"));
  EXPECT_EQ(std::string(wad->identification, 4), "IWAD");
  EXPECT_EQ(Contents(wad.get()), lumps);
  WadPtr again = OpenWad(dir / "copy.wad");
  ASSERT_TRUE(again);
  ASSERT_TRUE(WriteWad(again.get(), dir / "copy2.wad"));
  // Writing a wad that came from an earlier write must give the same bytes, so the layout depends
  // only on the lumps and the identification.
  EXPECT_EQ(ReadFileBytes(dir / "copy.wad"), ReadFileBytes(dir / "copy2.wad"));
  auto memory = DuplicateWadToMemory(again.get());
  ASSERT_TRUE(memory);
  ASSERT_TRUE(WriteWad(memory.get(), dir / "memory.wad"));
  EXPECT_EQ(ReadFileBytes(dir / "memory.wad"), ReadFileBytes(dir / "copy.wad"));
  // Over its own file.
  ASSERT_TRUE(WriteWad(again.get(), dir / "copy.wad"));
  EXPECT_EQ(Contents(again.get()), lumps);
}

// Runs the test once for each IWAD; the value is the file name that GetParam returns.
INSTANTIATE_TEST_SUITE_P(Both, FreedoomWads, ::testing::Values("freedoom1.wad", "freedoom2.wad"));
