// How fast the champions file loads: a file as the game writes it, a hand-made one of a million
// pairs, and one single line of 200 MB. Beside each, a plain read of the same file by the same
// chunks is the floor any one-pass loader stands on; compare the two in the same run. And how
// fast a save is beside a plain replacement of the file by the same bytes.
//
// The files are made once per run in a temporary directory. FIFTEEN_BENCH_SCALE=0.01 makes the
// large ones a hundredth of their size for a quick run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "champions/champions.h"
#include "champions/store.h"
#include "champions/store/sys_faults.h"
#include "tests/fixtures/champions_files.h"

namespace fifteen {
namespace {

namespace fs = std::filesystem;

double Scale() {
  const char* text = std::getenv("FIFTEEN_BENCH_SCALE");
  const double scale = text ? std::atof(text) : 1.0;
  return scale > 0 ? scale : 1.0;
}

struct Files {
  testing::TempDir dir;
  fs::path small = dir / "small.res";
  fs::path large = dir / "large.res";
  fs::path oneLine = dir / "one_line.res";

  Files() {
    std::string ten;
    for (int i = 1; i <= 10; ++i) {
      ten += "\xC8\xE3\xF0\xEE\xEA ";  // "Игрок"
      ten += std::to_string(i);
      ten += "\r\n0";
      ten += std::to_string(i % 10);
      ten += ":3";
      ten += std::to_string(i % 6);
      ten += "\r\n";
    }
    testing::WriteBytes(small, ten);

    // A million pairs of about 200 bytes each.
    const auto pairs = static_cast<long>(1'000'000 * Scale());
    {
      std::ofstream out(large, std::ios::binary);
      const std::string name(190, '\xE0');
      for (long i = 0; i < pairs; ++i) {
        out << name << "\r\n"
            << "12:34\r\n";
      }
    }
    // One name line of 200 MB, then its time.
    {
      std::ofstream out(oneLine, std::ios::binary);
      const std::string block(1 << 20, '\xF1');
      const auto blocks = static_cast<long>(200 * Scale());
      for (long i = 0; i < (blocks > 0 ? blocks : 1); ++i) {
        out << block;
      }
      out << "\r\n12:34\r\n";
    }
  }
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

const fs::path& PathOf(int which) {
  const Files& f = TheFiles();
  return which == 0 ? f.small : which == 1 ? f.large : f.oneLine;
}

const char* NameOf(int which) {
  return which == 0 ? "small" : which == 1 ? "large" : "one_line";
}

// LoadChampions on file `which`; the bytes it really read (it stops after the tenth pair).
void BM_LoadChampions(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(NameOf(which));
  std::int64_t readBytes = 0;
  // The store built for the fault tests, to count what it reads; the one extra call through its
  // table of calls per 64 KiB read costs nothing that shows here.
  sys::Calls().read = [&readBytes](int fd, void* buffer, std::size_t size) {
    const ssize_t n = ::read(fd, buffer, size);
    readBytes += n > 0 ? n : 0;
    return n;
  };
  Champions table(std::make_unique<ChampionsStore>(PathOf(which)));
  std::size_t kept = 0;
  for (auto _ : state) {
    if (table.LoadChampions().Failed()) {
      state.SkipWithError("the file could not be read");
      break;
    }
    benchmark::DoNotOptimize(table.ChampionNames().data());
  }
  for (std::size_t i = 1; i <= table.ChampionCount(); ++i) {
    kept += table.ChampionNames()[i].size() + table.ChampionTimes()[i].size();
  }
  state.SetBytesProcessed(readBytes);
  state.counters["file_MB"] = static_cast<double>(fs::file_size(PathOf(which))) / 1e6;
  state.counters["kept_KB"] = static_cast<double>(kept) / 1e3;
  state.counters["pairs"] = table.ChampionCount();
  sys::Calls() = sys::SystemCalls::Real();
}

// The floor: the whole file read by 64 KiB chunks and nothing done with it.
void BM_PlainRead(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  state.SetLabel(NameOf(which));
  const std::size_t chunk = 64 * 1024;
  const std::unique_ptr<char[]> buffer(new char[chunk]);
  std::int64_t readBytes = 0;
  for (auto _ : state) {
    const int fd = ::open(PathOf(which).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      state.SkipWithError("cannot open the file");
      break;
    }
    ssize_t n = 0;
    while ((n = ::read(fd, buffer.get(), chunk)) > 0) {
      readBytes += n;
      benchmark::DoNotOptimize(buffer.get());
    }
    ::close(fd);
  }
  state.SetBytesProcessed(readBytes);
}

// Saving ten champions as the game does: the lock, the file read again, the new file written,
// flushed and renamed over the old one.
void BM_SaveChampions(benchmark::State& state) {
  testing::TempDir dir;
  testing::WriteBytes(dir / "toppop.res", testing::ReadBytes(TheFiles().small));
  Champions table(dir / "toppop.res");
  if (table.LoadChampions().Failed()) {
    state.SkipWithError("the file could not be read");
    return;
  }
  for (auto _ : state) {
    if (table.SaveChampions().Failed()) {
      state.SkipWithError("the file could not be saved");
      break;
    }
  }
}

// The floor of a save that survives a crash: the same bytes written to a new file, flushed and
// renamed over the old one, with no lock and no reading.
void BM_PlainReplace(benchmark::State& state) {
  testing::TempDir dir;
  const std::string bytes = testing::ReadBytes(TheFiles().small);
  const fs::path file = dir / "toppop.res";
  const fs::path temp = dir / "toppop.res.new";
  for (auto _ : state) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
      state.SkipWithError("cannot replace the file");
      break;
    }
  }
}

BENCHMARK(BM_LoadChampions)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRead)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveChampions)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainReplace)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fifteen
