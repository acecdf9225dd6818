// Opening and reading every lump of freedoom2.wad, and writing it, against plainly
// reading and copying the same file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "wad/wad.h"

namespace fs = std::filesystem;
using namespace tessaly;

namespace {

const fs::path kWad = "/usr/share/games/doom/freedoom2.wad";

fs::path Scratch(const char* name) {
  fs::path dir = fs::temp_directory_path() / "tessaly-bench";
  // Does nothing when the directory already exists, so every benchmark can call this.
  fs::create_directories(dir);
  return dir / name;
}

std::vector<char> PlainRead(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY);
  std::vector<char> buf(static_cast<size_t>(fs::file_size(p)));
  size_t got = 0;
  while (got < buf.size()) {
    // One read may return fewer bytes than asked for, so the loop carries on behind what has
    // arrived until the buffer is full.
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return buf;
}

void PlainWrite(const fs::path& p, const std::vector<char>& buf, bool sync) {
  // O_TRUNC empties the previous pass's output, so each pass writes the whole file anew.
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  size_t put = 0;
  while (put < buf.size()) {
    ssize_t n = ::write(fd, buf.data() + put, buf.size() - put);
    if (n <= 0) break;
    put += static_cast<size_t>(n);
  }
  // Without the fsync the time may cover only handing the data to the system's cache; with it, the
  // wait for the storage counts too.
  if (sync) ::fsync(fd);
  ::close(fd);
}

void BM_PlainReadFile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PlainRead(kWad));
}

void BM_OpenWadAndReadEveryLump(benchmark::State& state) {
  for (auto _ : state) {
    WadPtr wad = OpenWad(kWad);
    size_t total = 0;
    // Adding up the sizes gives the loop a result that depends on every lump. Opening the wad is
    // part of the measured time.
    for (int32_t i = 0; i < GetLumpCount(wad.get()); ++i) total += ReadLump(wad.get(), i)->size();
    benchmark::DoNotOptimize(total);
  }
}

void BM_PlainCopyFile(benchmark::State& state) {
  fs::path out = Scratch("plain.wad");
  // The source is read again in each pass, so the time is that of a full copy and not of the
  // writing alone.
  for (auto _ : state) PlainWrite(out, PlainRead(kWad), state.range(0) != 0);
}

void BM_WriteWad(benchmark::State& state) {
  WadPtr wad = OpenWad(kWad);
  fs::path out = Scratch("written.wad");
  // Opening the source is timed together with the writing, as the plain copy times its reading.
  for (auto _ : state) {
    // Write from the original each time, so every pass copies lumps from a file.
    WadPtr fresh = OpenWad(kWad);
    benchmark::DoNotOptimize(WriteWad(fresh.get(), out));
  }
}

}  // namespace

BENCHMARK(BM_PlainReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWadAndReadEveryLump)->Unit(benchmark::kMillisecond);
// Runs twice: argument 0 copies without fsync, argument 1 with it.
BENCHMARK(BM_PlainCopyFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteWad)->Unit(benchmark::kMillisecond);
