// Every one of the 2^32 float bit patterns through the integer Fw.d writer (formatReal) and the
// exact decimal expansion (formatRealReference), in F12.6 (the spectra file) and F8.3 (the
// results file); prints the differences found (at most 20 of them), the count, and the time.
// Exit status 0 when the writers agree on all of them.
//
//   real_format_exhaustive [threads]     threads: default, one per core
#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "textio/real_format.h"
#include "textio/record_layout.h"

namespace {

struct Field {
  int32_t width;
  int32_t decimals;
};

constexpr Field kFields[] = {{12, 6}, {8, 3}};

// The patterns are handed out in blocks of 2^20, 4096 blocks in all.
constexpr uint64_t kBlockSize = uint64_t{1} << 20;
constexpr uint64_t kBlocks = (uint64_t{1} << 32) / kBlockSize;
constexpr int64_t kShownDifferences = 20;

std::atomic<uint64_t> nextBlock{0};
std::atomic<int64_t> differences{0};
std::atomic<uint64_t> blocksDone{0};
std::mutex printing;

void checkBlocks() {
  std::string fast;
  std::string exact;
  for (uint64_t block = nextBlock++; block < kBlocks; block = nextBlock++) {
    const uint64_t first = block * kBlockSize;
    for (uint64_t pattern = first; pattern < first + kBlockSize; ++pattern) {
      const float value = std::bit_cast<float>(static_cast<uint32_t>(pattern));
      for (const Field& field : kFields) {
        fast.clear();
        exact.clear();
        terraquake::textio::formatReal(value, field.width, field.decimals, fast);
        terraquake::textio::formatRealReference(value, field.width, field.decimals, exact);
        if (fast == exact) continue;
        if (++differences <= kShownDifferences) {
          const std::lock_guard<std::mutex> lock(printing);
          std::printf("bits 0x%08x (%.9g) in F%d.%d: \"%s\", exact \"%s\"\n",
                      static_cast<unsigned>(pattern), static_cast<double>(value), field.width,
                      field.decimals, fast.c_str(), exact.c_str());
        }
      }
    }
    const uint64_t done = ++blocksDone;
    if (done % 256 == 0) {
      const std::lock_guard<std::mutex> lock(printing);
      std::fprintf(stderr, "%4llu of %llu blocks\n", static_cast<unsigned long long>(done),
                   static_cast<unsigned long long>(kBlocks));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  if (argc > 1) threads = static_cast<unsigned>(std::max(1, std::atoi(argv[1])));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(checkBlocks);
  for (std::thread& worker : workers) worker.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu bit patterns in F12.6 and F8.3, %u threads, %.1f s: %lld differences\n",
              static_cast<unsigned long long>(kBlocks * kBlockSize), threads, seconds,
              static_cast<long long>(differences.load()));
  return differences.load() == 0 ? 0 : 1;
}
