#include "excitation/fast_spectrum.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "excitation/bedrock_spectrum.h"
#include "excitation/oscillator.h"
#include "platform/platform.h"

namespace terraquake::excitation {
namespace {

// ---------------------------------------------------------------------------------------------
// The step kernel.
//
// A kernel runs kChains chains of kWidth lanes, one period per lane, through the whole record.
// Per lane it is the scalar recurrence of peakDisplacement, operation for operation:
//   - x, v and the coefficients are floats widened to double, so each product of two of them is
//     exact in double, as in the scalar step;
//   - the sums are double additions in the scalar order ((a11 x + a12 v) + b11 a_prev) + b12 a;
//   - x_new and v_new are rounded to float after every step (double -> float -> double, which
//     the scalar step does by storing them in float);
//   - the peak is kept as `Sd < |x| ? |x| : Sd`: a tie and a NaN |x| both leave it unchanged.
// The build never contracts a multiply and an add (-ffp-contract=off, and no "fma" target), so
// every lane sees the same two roundings per operation as the scalar code.
// ---------------------------------------------------------------------------------------------

// The eight coefficients in the order of the coefficient table of a block.
enum Coefficient : int32_t { kA11, kA12, kA21, kA22, kB11, kB12, kB21, kB22, kCoefficientCount };

// Periods of the widest block (8 lanes x 4 chains); the block buffers are sized for it.
constexpr int32_t kMaxBlockPeriods = 32;

// One block's input and output, lane by lane: coefficients[c][p] is coefficient c of the block's
// period p, widened to double; peaks[p] receives its Sd (a float value, held in double).
struct BlockBuffers {
  alignas(64) std::array<std::array<double, kMaxBlockPeriods>, kCoefficientCount> coefficients;
  alignas(64) std::array<double, kMaxBlockPeriods> peaks;
};

template <int32_t kWidth>
struct Lanes {
  typedef double Real __attribute__((vector_size(8 * kWidth)));
  typedef float Single __attribute__((vector_size(4 * kWidth)));
  typedef int64_t Bits __attribute__((vector_size(8 * kWidth)));
};

// The vectors live only inside the kernel (and the target-specific function it is inlined into),
// and the helpers take them by reference, so their calling convention never matters.

// Every lane rounded to single precision and widened back: what storing a double into a float
// does to each lane. Written lane by lane so that the widening is one instruction.
template <int32_t kWidth, std::size_t... kLane>
[[gnu::always_inline]] inline void roundLanes(typename Lanes<kWidth>::Real& value,
                                              std::index_sequence<kLane...>) {
  const typename Lanes<kWidth>::Single single =
      __builtin_convertvector(value, typename Lanes<kWidth>::Single);
  value = typename Lanes<kWidth>::Real{static_cast<double>(single[kLane])...};
}

template <int32_t kWidth>
[[gnu::always_inline]] inline void roundToSingle(typename Lanes<kWidth>::Real& value) {
  roundLanes<kWidth>(value, std::make_index_sequence<kWidth>{});
}

// One sample in every lane, unchanged (an addition to a zero vector would turn -0.0 into 0.0).
template <int32_t kWidth>
[[gnu::always_inline]] inline void broadcast(typename Lanes<kWidth>::Real& lanes, float sample) {
  for (int32_t l = 0; l < kWidth; ++l) lanes[l] = sample;
}

template <int32_t kWidth, int32_t kChains>
[[gnu::always_inline]] inline void runChains(BlockBuffers& block, const float* samples,
                                             std::size_t n) {
  using Real = typename Lanes<kWidth>::Real;
  using Bits = typename Lanes<kWidth>::Bits;
  static_assert(kWidth * kChains <= kMaxBlockPeriods);

  Real c[kCoefficientCount][kChains];
  for (int32_t m = 0; m < kCoefficientCount; ++m) {
#pragma GCC unroll 8
    for (int32_t k = 0; k < kChains; ++k) {
      std::memcpy(&c[m][k], &block.coefficients[static_cast<std::size_t>(m)][k * kWidth],
                  sizeof(Real));
    }
  }
  // Every bit but the sign: |x| by masking, exact and NaN-preserving like fabs.
  Bits magnitude;
  for (int32_t l = 0; l < kWidth; ++l) magnitude[l] = INT64_MAX;
  Real x[kChains] = {};
  Real v[kChains] = {};
  Real Sd[kChains] = {};
  Real aPrev = {};
  for (std::size_t i = 0; i < n; ++i) {
    Real a;
    broadcast<kWidth>(a, samples[i]);
#pragma GCC unroll 8
    for (int32_t k = 0; k < kChains; ++k) {
      const Real xNew =
          ((c[kA11][k] * x[k] + c[kA12][k] * v[k]) + c[kB11][k] * aPrev) + c[kB12][k] * a;
      const Real vNew =
          ((c[kA21][k] * x[k] + c[kA22][k] * v[k]) + c[kB21][k] * aPrev) + c[kB22][k] * a;
      x[k] = xNew;
      v[k] = vNew;
      roundToSingle<kWidth>(x[k]);
      roundToSingle<kWidth>(v[k]);
      const Real absX = reinterpret_cast<Real>(reinterpret_cast<Bits>(x[k]) & magnitude);
      Sd[k] = Sd[k] < absX ? absX : Sd[k];
    }
    aPrev = a;
  }
#pragma GCC unroll 8
  for (int32_t k = 0; k < kChains; ++k) {
    std::memcpy(&block.peaks[static_cast<std::size_t>(k * kWidth)], &Sd[k], sizeof(Real));
  }
}

using Kernel = void (*)(BlockBuffers& block, const float* samples, std::size_t n);

struct KernelChoice {
  Kernel run;
  int32_t blockPeriods;  // lanes x chains
};

// Lanes per vector and chains per kernel. One step of a chain is a multiplication, three
// dependent additions and two conversions, some 20 cycles; the chains give the processor that
// many independent steps to overlap, as far as the registers allow (16 vector registers for
// SSE2 and AVX2, 32 for AVX-512). The counts are the fastest measured on a Zen-class x86-64.
constexpr int32_t kPortableWidth = 2;
constexpr int32_t kPortableChains = 4;
constexpr int32_t kAvx2Width = 4;
constexpr int32_t kAvx2Chains = 5;
constexpr int32_t kAvx512Width = 8;
constexpr int32_t kAvx512Chains = 4;

void runPortable(BlockBuffers& block, const float* samples, std::size_t n) {
  runChains<kPortableWidth, kPortableChains>(block, samples, n);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void runAvx2(BlockBuffers& block, const float* samples,
                                             std::size_t n) {
  runChains<kAvx2Width, kAvx2Chains>(block, samples, n);
}

__attribute__((target("avx512f"))) void runAvx512(BlockBuffers& block, const float* samples,
                                                  std::size_t n) {
  runChains<kAvx512Width, kAvx512Chains>(block, samples, n);
}
#endif

// A path this processor cannot run falls back to the one every processor can.
SpectrumPath resolvedPath(SpectrumPath path) {
  if (path == SpectrumPath::Automatic) return automaticSpectrumPath();
  return spectrumPathSupported(path) ? path : SpectrumPath::Portable;
}

KernelChoice kernelFor(SpectrumPath path) {
  switch (resolvedPath(path)) {
#if defined(__x86_64__)
    case SpectrumPath::Avx512:
      return {runAvx512, kAvx512Width * kAvx512Chains};
    case SpectrumPath::Avx2:
      return {runAvx2, kAvx2Width * kAvx2Chains};
#endif
    default:
      return {runPortable, kPortableWidth * kPortableChains};
  }
}

// ---------------------------------------------------------------------------------------------
// Blocks and threads.
// ---------------------------------------------------------------------------------------------

// What every block of one spectrum reads: the periods of the grid, accumulated once, and the
// number of the next block no thread has taken yet.
struct SpectrumJob {
  std::span<const float> samples;
  float DT = 0.0f;
  float amax = 0.0f;
  int32_t count = 0;  // periods of the grid, at most kMaxPeriods
  const std::array<float, kMaxPeriods>* periods = nullptr;
  KernelChoice kernel{};
  int32_t blocks = 0;
  std::atomic<int32_t> nextBlock{0};
  std::array<float, kMaxPeriods>* psaBedrock = nullptr;
};

// Block b: kernel.blockPeriods consecutive periods of the grid from b * blockPeriods; the lanes
// after the grid's last period and those of a zero period run with all coefficients 0, which
// keeps them at rest, and take no part in the result.
void runBlock(const SpectrumJob& job, int32_t b, BlockBuffers& block,
              std::array<float, kMaxPeriods>& psaBedrock) {
  const int32_t width = job.kernel.blockPeriods;
  const int32_t start = b * width;
  const int32_t lanes = std::min(width, job.count - start);
  for (int32_t p = 0; p < width; ++p) {
    OscillatorCoefficients coefficients;
    const std::size_t pi = static_cast<std::size_t>(p);
    if (p < lanes) {
      const float T = (*job.periods)[static_cast<std::size_t>(start + p)];
      if (!isZeroPeriod(T)) {
        coefficients = oscillatorCoefficients(job.DT, circularFrequency(T), kSpectrumDamping);
      }
    }
    block.coefficients[kA11][pi] = coefficients.a11;
    block.coefficients[kA12][pi] = coefficients.a12;
    block.coefficients[kA21][pi] = coefficients.a21;
    block.coefficients[kA22][pi] = coefficients.a22;
    block.coefficients[kB11][pi] = coefficients.b11;
    block.coefficients[kB12][pi] = coefficients.b12;
    block.coefficients[kB21][pi] = coefficients.b21;
    block.coefficients[kB22][pi] = coefficients.b22;
  }
  job.kernel.run(block, job.samples.data(), job.samples.size());
  for (int32_t p = 0; p < lanes; ++p) {
    const std::size_t j = static_cast<std::size_t>(start + p);
    const float Sd = static_cast<float>(block.peaks[static_cast<std::size_t>(p)]);
    psaBedrock[j] = pseudoAcceleration((*job.periods)[j], Sd, job.amax);
  }
}

// Takes the next untaken block, one after the other, until none is left. Every thread does this,
// so a thread that starts late, or shares its core with another program, simply takes fewer
// blocks: no thread waits for another one's fixed share.
void runBlocks(SpectrumJob& job) {
  BlockBuffers block{};
  while (true) {
    const int32_t b = job.nextBlock.fetch_add(1, std::memory_order_relaxed);
    if (b >= job.blocks) return;
    runBlock(job, b, block, *job.psaBedrock);
  }
}

// The helper threads of the spectra of one process, started when a spectrum first needs them and
// kept, parked on a condition variable, until the process ends.
//
// A thread that has run ends with work of the system's: its stack is given back page by page,
// and every core that runs this process's threads is told to forget those pages. On a loaded
// machine the capacity spectrum's threads spent longer in their ends, one after the other, than
// in the spectrum. Parked threads never end: the process's exit removes them all at once.
//
// One spectrum uses the helpers at a time. It publishes its job and a new generation; each helper
// of a number below the job's helpers takes blocks until none is left. A helper that wakes only
// after the calling thread has withdrawn the job (all blocks done) takes no part in it, so the
// caller waits only for the helpers inside the job, never for one the system has not run yet.
class SpectrumHelpers {
 public:
  // The one set of the process. It is never destroyed: the parked threads wait on its members
  // while the process ends.
  static SpectrumHelpers& instance() {
    static SpectrumHelpers* const helpers = new SpectrumHelpers;
    return *helpers;
  }

  // Runs `job` on `helpers` helper threads (as many as can be started) and the calling thread.
  void run(SpectrumJob& job, int32_t helpers) {
    const std::lock_guard<std::mutex> oneSpectrum(use_);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      wanted_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    // Threads started now join the job at once.
    const int callerProcessor = started_ < helpers ? platform::currentProcessor() : -1;
    while (started_ < helpers) {
      try {
        std::thread(&SpectrumHelpers::serve, this, started_, callerProcessor).detach();
      } catch (const std::system_error&) {
        break;
      }
      ++started_;
    }
    runBlocks(job);
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = nullptr;
    done_.wait(lock, [this] { return inJob_ == 0; });
  }

 private:
  SpectrumHelpers() = default;

  void serve(int32_t number, int callerProcessor) {
    platform::moveToAProcessorOfItsOwn(number, callerProcessor);
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
      wake_.wait(lock, [&] { return generation_ != seen && number < wanted_; });
      seen = generation_;
      SpectrumJob* const job = job_;
      if (job == nullptr) continue;
      ++inJob_;
      lock.unlock();
      runBlocks(*job);
      lock.lock();
      if (--inJob_ == 0) done_.notify_one();
    }
  }

  std::mutex use_;  // held by the spectrum using the helpers
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  uint64_t generation_ = 0;
  SpectrumJob* job_ = nullptr;  // the spectrum's job; none once its caller has withdrawn it
  int32_t wanted_ = 0;          // helpers numbered below this take part
  int32_t inJob_ = 0;           // helpers inside the job
  int32_t started_ = 0;         // helpers started so far (only under use_)
};

// Threads at the most, whatever the machine reports.
constexpr int32_t kMaxThreads = 256;
// Oscillator steps that repay starting one more thread: a thread start was measured at 0.1 to
// 0.2 ms, and this many steps take about 0.35 ms on one AVX-512 core.
constexpr double kStepsPerThread = 1048576.0;

// The threads for `blocks` blocks of `steps` oscillator steps in all: as asked, or else one per
// core as far as the work repays it; never more than there are blocks.
int32_t threadCount(const FastSpectrumOptions& options, int32_t blocks, double steps) {
  int32_t wanted = options.threads;
  if (wanted <= 0) {
    const double cores = platform::availableProcessors();
    wanted = static_cast<int32_t>(std::clamp(steps / kStepsPerThread, 1.0,
                                             std::min(cores, static_cast<double>(kMaxThreads))));
  }
  return std::clamp(wanted, 1, std::min(blocks, kMaxThreads));
}

}  // namespace

bool spectrumPathSupported(SpectrumPath path) {
  switch (path) {
    case SpectrumPath::Automatic:
    case SpectrumPath::Portable:
      return true;
#if defined(__x86_64__)
    case SpectrumPath::Avx512:
      return __builtin_cpu_supports("avx512f");
    case SpectrumPath::Avx2:
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

SpectrumPath automaticSpectrumPath() {
  if (spectrumPathSupported(SpectrumPath::Avx512)) return SpectrumPath::Avx512;
  if (spectrumPathSupported(SpectrumPath::Avx2)) return SpectrumPath::Avx2;
  return SpectrumPath::Portable;
}

// The periods are accumulated once, in grid order; then the threads take the blocks in turn.
void computeFastBedrockPsa(std::span<const float> samples, float DT, const PeriodGrid& grid,
                           float amax, std::array<float, kMaxPeriods>& psaBedrock,
                           const FastSpectrumOptions& options) {
  psaBedrock.fill(0.0f);
  const int32_t count = std::min(grid.count, kMaxPeriods);
  if (count <= 0) return;
  std::array<float, kMaxPeriods> periods;
  PeriodGrid fitted = grid;
  fitted.count = count;
  fitted.walk([&periods](int32_t j, float T) { periods[static_cast<std::size_t>(j)] = T; });

  SpectrumJob job;
  job.samples = samples;
  job.DT = DT;
  job.amax = amax;
  job.count = count;
  job.periods = &periods;
  job.kernel = kernelFor(options.path);
  job.blocks = (count + job.kernel.blockPeriods - 1) / job.kernel.blockPeriods;
  const double steps = static_cast<double>(count) * static_cast<double>(samples.size());
  const int32_t threads = threadCount(options, job.blocks, steps);

  job.psaBedrock = &psaBedrock;
  if (threads <= 1) {
    runBlocks(job);
    return;
  }
  SpectrumHelpers::instance().run(job, threads - 1);
}

}  // namespace terraquake::excitation
