#include "eql/wave_response.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>
#include <span>
#include <vector>

#include "eql/real_transform.h"
#include "eql/worker_team.h"
#include "platform/platform.h"

namespace terraquake::eql {
namespace {

using Complex = std::complex<double>;

// a b, formed from its real parts: the library's complex product also sorts out infinities and
// NaNs on every call (none can arise here), at several times the cost.
inline Complex times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The complex velocity Vs* = sqrt(G (1 + 2 i xi) / rho) (m/s).
Complex complexVelocity(double G, double xi, double rho) {
  return std::sqrt(Complex(G, 2.0 * xi * G) / rho);
}

// The constants of one layer for the sweep over the frequencies.
struct LayerWave {
  Complex phase;      // i h / (2 Vs*): e^{w phase} is the wave factor over half the layer (s)
  Complex halfAlpha;  // alpha* / 2, alpha* the impedance ratio to the medium below
  Complex slowness;   // 1 / Vs* (s/m): the strain is i w / Vs* times the displacement
  Complex impedance;  // rho Vs* = G* / Vs*: the stress is i w rho Vs* times the displacement
};

void layerWaves(const LinearColumn& column, std::vector<LayerWave>& waves) {
  waves.resize(column.layers.size());
  const HalfSpace& rock = column.bedrock;
  const Complex rockImpedance = rock.rho * (rock.Vs * std::sqrt(Complex(1.0, 2.0 * rock.xi)));
  Complex below = rockImpedance;
  for (std::size_t k = waves.size(); k-- > 0;) {
    const LinearLayer& layer = column.layers[k];
    const Complex VsStar = complexVelocity(layer.G, layer.xi, layer.rho);
    const Complex impedance = layer.rho * VsStar;
    waves[k].phase = Complex(0.0, layer.h / 2.0) / VsStar;
    waves[k].halfAlpha = impedance / below / 2.0;
    waves[k].slowness = 1.0 / VsStar;
    waves[k].impedance = impedance;
    below = impedance;
  }
}

// The sweep takes four frequencies at a time, each quantity as the real and the imaginary parts
// of the four in vector registers of kWidth lanes: two registers of two lanes each with the
// x86-64 baseline (SSE2), one of four where the processor has AVX2 (see ResponseSolver::State).
// Each frequency sees the same operations in the same order either way (and no multiply and add
// is ever contracted), so the two give the same bits. The vectors live only inside the sweep's
// body and the target-specific function it is inlined into, and the helpers take them by
// reference, so their calling convention never matters.
constexpr std::size_t kGroup = 4;

template <std::size_t kWidth>
struct Group {
  static constexpr std::size_t kParts = kGroup / kWidth;
  // A view of the doubles it is loaded from (may_alias: of their type as far as aliasing goes).
  typedef double Lanes __attribute__((vector_size(8 * kWidth), may_alias));
  Lanes re[kParts];
  Lanes im[kParts];

  double real(std::size_t k) const { return re[k / kWidth][k % kWidth]; }
  double imag(std::size_t k) const { return im[k / kWidth][k % kWidth]; }
  void set(std::size_t k, Complex z) {
    re[k / kWidth][k % kWidth] = z.real();
    im[k / kWidth][k % kWidth] = z.imag();
  }
};

template <std::size_t W>
[[gnu::always_inline]] inline Group<W> times(const Group<W>& a, const Group<W>& b) {
  Group<W> z;
  for (std::size_t p = 0; p < Group<W>::kParts; ++p) {
    z.re[p] = a.re[p] * b.re[p] - a.im[p] * b.im[p];
    z.im[p] = a.re[p] * b.im[p] + a.im[p] * b.re[p];
  }
  return z;
}
template <std::size_t W>
[[gnu::always_inline]] inline Group<W> times(const Group<W>& a, Complex b) {
  Group<W> z;
  for (std::size_t p = 0; p < Group<W>::kParts; ++p) {
    z.re[p] = a.re[p] * b.real() - a.im[p] * b.imag();
    z.im[p] = a.re[p] * b.imag() + a.im[p] * b.real();
  }
  return z;
}
template <std::size_t W>
[[gnu::always_inline]] inline Group<W> plus(const Group<W>& a, const Group<W>& b) {
  Group<W> z;
  for (std::size_t p = 0; p < Group<W>::kParts; ++p) {
    z.re[p] = a.re[p] + b.re[p];
    z.im[p] = a.im[p] + b.im[p];
  }
  return z;
}
template <std::size_t W>
[[gnu::always_inline]] inline Group<W> minus(const Group<W>& a, const Group<W>& b) {
  Group<W> z;
  for (std::size_t p = 0; p < Group<W>::kParts; ++p) {
    z.re[p] = a.re[p] - b.re[p];
    z.im[p] = a.im[p] - b.im[p];
  }
  return z;
}
// (a + b) / 2.
template <std::size_t W>
[[gnu::always_inline]] inline Group<W> mean(const Group<W>& a, const Group<W>& b) {
  Group<W> z;
  for (std::size_t p = 0; p < Group<W>::kParts; ++p) {
    z.re[p] = 0.5 * (a.re[p] + b.re[p]);
    z.im[p] = 0.5 * (a.im[p] + b.im[p]);
  }
  return z;
}

// The four values from `re` and `im`, and back: whole registers, aligned (see Aligned32).
template <std::size_t W>
[[gnu::always_inline]] inline void load(const double* re, const double* im, Group<W>& z) {
  using L = typename Group<W>::Lanes;
  for (std::size_t p = 0; p < Group<W>::kParts; ++p) {
    z.re[p] = *reinterpret_cast<const L*>(re + p * W);
    z.im[p] = *reinterpret_cast<const L*>(im + p * W);
  }
}
template <std::size_t W>
[[gnu::always_inline]] inline void store(const Group<W>& z, double* re, double* im) {
  using L = typename Group<W>::Lanes;
  for (std::size_t p = 0; p < Group<W>::kParts; ++p) {
    *reinterpret_cast<L*>(re + p * W) = z.re[p];
    *reinterpret_cast<L*>(im + p * W) = z.im[p];
  }
}

// The constant factors of one layer's walk: e^{k dw phase} (k < kGroup) and e^{kGroup dw phase},
// and their inverses. They depend on the layer and the frequency step alone, so a response
// computes them once a layer, not once a chunk.
struct WalkSteps {
  Complex offset[kGroup];
  Complex inverseOffset[kGroup];
  Complex step;
  Complex inverseStep;
};

WalkSteps walkSteps(Complex phase, double dOmega) {
  WalkSteps steps;
  for (std::size_t k = 0; k < kGroup; ++k) {
    steps.offset[k] = std::exp(static_cast<double>(k) * dOmega * phase);
    steps.inverseOffset[k] = std::exp(-static_cast<double>(k) * dOmega * phase);
  }
  steps.step = std::exp(static_cast<double>(kGroup) * dOmega * phase);
  steps.inverseStep = std::exp(-static_cast<double>(kGroup) * dOmega * phase);
  return steps;
}

// Frequencies from which a walk evaluates its factors afresh.
constexpr std::size_t kReseed = 64;
static_assert(kReseed % kGroup == 0);

// e^{w_j phase} and its inverse for the four frequencies from j, for j = j0, j0 + 4, ... in turn,
// by one product per step; at every multiple of kReseed the factors are evaluated afresh
// (e^{w_j phase}, and its products with e^{k dw phase}), so that rounding cannot build up, and so
// that a walk started at any multiple of kReseed gives the same values.
template <std::size_t kWidth>
class PhaseWalk {
 public:
  using Z = Group<kWidth>;

  PhaseWalk(Complex phase, double dOmega, const WalkSteps& steps)
      : phase_(phase), dOmega_(dOmega), steps_(steps) {}

  // The factors and their inverses at frequencies j .. j + 3 (from a multiple of kReseed, one
  // group after the other).
  [[gnu::always_inline]] inline void next(std::size_t j, Z& factor, Z& inverse) {
    if (j % kReseed == 0) {
      // e^{w phase} = e^{w Re phase} (cos w Im phase + i sin w Im phase); its inverse has the
      // reciprocal modulus and the opposite angle.
      const double w = static_cast<double>(j) * dOmega_;
      const double modulus = std::exp(w * phase_.real());
      const double c = std::cos(w * phase_.imag());
      const double sn = std::sin(w * phase_.imag());
      const Complex seed(modulus * c, modulus * sn);
      const Complex inverseSeed(c / modulus, -sn / modulus);
      for (std::size_t k = 0; k < kGroup; ++k) {
        factor_.set(k, times(seed, steps_.offset[k]));
        inverse_.set(k, times(inverseSeed, steps_.inverseOffset[k]));
      }
    } else {
      factor_ = times(factor_, steps_.step);
      inverse_ = times(inverse_, steps_.inverseStep);
    }
    factor = factor_;
    inverse = inverse_;
  }

 private:
  Complex phase_;
  double dOmega_;
  const WalkSteps& steps_;
  Z factor_{};
  Z inverse_{};
};

// Frequencies swept as one task: a multiple of the walk's reseeding step, so that the chunks'
// walks give the values of one walk over all frequencies.
constexpr std::size_t kChunk = 4 * kReseed;

// The wave terms kept at a time take at most about this many bytes (a block of sublayers), but a
// block holds at least kLeastBlock sublayers.
constexpr std::size_t kTermBudget = 48u << 20;
constexpr std::size_t kLeastBlock = 64;

// Four frequencies at a time where the processor has AVX2. Not on Windows, whose stack the
// compiler does not align for the 32-byte values it would keep there.
#if defined(__x86_64__) && !defined(_WIN32)
#define TERRAQUAKE_EQL_AVX2 1
#endif

bool avx2Sweep() {
#ifdef TERRAQUAKE_EQL_AVX2
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// Threads at the most, whatever is asked or the machine reports.
constexpr int32_t kMaxThreads = 256;

// -i z.
inline Complex timesMinusI(Complex z) { return {z.imag(), -z.real()}; }

}  // namespace

std::complex<double> surfaceTransfer(const LinearColumn& column, InputMotion motion, double omega) {
  std::vector<LayerWave> waves;
  layerWaves(column, waves);
  Complex A(1.0, 0.0);
  Complex B(1.0, 0.0);
  for (const LayerWave& wave : waves) {
    const Complex half = std::exp(omega * wave.phase);
    const Complex a = times(times(A, half), half);
    const Complex b = times(times(B, 1.0 / half), 1.0 / half);
    const Complex sum = 0.5 * (a + b);
    const Complex difference = times(wave.halfAlpha, a - b);
    A = sum + difference;
    B = sum - difference;
  }
  const Complex reference = motion == InputMotion::Outcrop ? 2.0 * A : A + B;
  return 2.0 / reference;
}

MotionSpectrum motionSpectrum(std::span<const float> samples, double DT, int32_t fftLength) {
  MotionSpectrum spectrum;
  spectrum.pointCount = static_cast<int32_t>(samples.size());
  spectrum.fftLength = fftLength;
  spectrum.DT = DT;
  std::vector<double> padded(static_cast<std::size_t>(fftLength), 0.0);
  for (std::size_t i = 0; i < samples.size() && i < padded.size(); ++i) padded[i] = samples[i];
  spectrum.X.resize(static_cast<std::size_t>(fftLength / 2 + 1));
  forwardReal(padded, spectrum.X);
  return spectrum;
}

namespace {

// The amplitudes of the up- and down-going waves at each frequency, the real and the imaginary
// parts apart, as the sweep takes them two frequencies at a time.
// Storage whose first element lies on a 32-byte boundary, so that from every fourth element on
// the sweep's vector loads and stores are aligned (an unaligned 32-byte load is split in two).
template <class T>
struct Aligned32 {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{32};
  Aligned32() = default;
  template <class U>
  Aligned32(const Aligned32<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), kAlignment)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, kAlignment); }
  template <class U>
  bool operator==(const Aligned32<U>&) const {
    return true;
  }
};
using AlignedValues = std::vector<double, Aligned32<double>>;

struct Amplitudes {
  AlignedValues Are;
  AlignedValues Aim;
  AlignedValues Bre;
  AlignedValues Bim;

  // The four parts, the real ones first.
  std::array<AlignedValues*, 4> parts() { return {&Are, &Bre, &Aim, &Bim}; }

  void resize(std::size_t n) {
    for (AlignedValues* part : parts()) part->resize(n);
  }
  // A_1 = B_1 = 1: the free surface's, for a unit amplitude there.
  void setFree(std::size_t j0, std::size_t j1) {
    const std::array<AlignedValues*, 4> all = parts();
    for (std::size_t k = 0; k < all.size(); ++k) {
      std::fill(all[k]->begin() + static_cast<std::ptrdiff_t>(j0),
                all[k]->begin() + static_cast<std::ptrdiff_t>(j1), k < 2 ? 1.0 : 0.0);
    }
  }
  void copyFrom(Amplitudes& other, std::size_t j0, std::size_t j1) {
    const std::array<AlignedValues*, 4> to = parts();
    const std::array<AlignedValues*, 4> from = other.parts();
    for (std::size_t k = 0; k < to.size(); ++k) {
      std::copy(from[k]->begin() + static_cast<std::ptrdiff_t>(j0),
                from[k]->begin() + static_cast<std::ptrdiff_t>(j1),
                to[k]->begin() + static_cast<std::ptrdiff_t>(j0));
    }
  }
};

// The half spectra of a block's sublayers two by two, a pair's two sublayers in the two lanes of
// its values (lane 0 the first): N values in the inverse transform's packed order, then the two
// imaginary parts that order leaves out (at 0 and at N / 2), which the products that turn wave
// terms into spectra still need. Value `slot` of lane `lane` of pair p is the double
// at 2 (p (N + 2) + slot) + lane.
class PairedSpectra {
 public:
  PairedSpectra() = default;
  ~PairedSpectra();
  PairedSpectra(const PairedSpectra&) = delete;
  PairedSpectra& operator=(const PairedSpectra&) = delete;

  void resize(std::size_t pairs, std::size_t N);
  DoublePair* pair(std::size_t p) { return values_.data() + p * (N_ + 2); }
  double* lane(std::size_t row) {
    return reinterpret_cast<double*>(pair(row / 2)) + row % 2;
  }
  std::size_t half() const { return N_ / 2; }
  // Where the real and the imaginary parts of frequency j are.
  std::size_t realSlot(std::size_t j) const { return j == 0 ? 0 : j == N_ / 2 ? N_ - 1 : 2 * j - 1; }
  std::size_t imagSlot(std::size_t j) const { return j == 0 ? N_ : j == N_ / 2 ? N_ + 1 : 2 * j; }

 private:
  std::size_t N_ = 0;
  std::vector<DoublePair> values_;
};

// The spectra's buffers, kept by the process for the solvers that follow. A run's buffers are
// megabytes, which the system hands out as fresh pages that each fault on first touch (some 3 ms
// a run on a virtual machine, a tenth of the analysis), while the runs of a suite, a study or a
// script ask for the same sizes again and again. At most kKeptBytes are kept.
class SpectraPool {
 public:
  static constexpr std::size_t kKeptBytes = 64u << 20;

  static SpectraPool& shared() {
    static SpectraPool* const pool = new SpectraPool;  // never destroyed: ends with the process
    return *pool;
  }

  // A buffer of n zeros: the smallest kept one that holds them, or a new one.
  std::vector<DoublePair> take(std::size_t n) {
    std::vector<DoublePair> buffer;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      std::size_t best = kept_.size();
      for (std::size_t k = 0; k < kept_.size(); ++k) {
        if (kept_[k].capacity() >= n &&
            (best == kept_.size() || kept_[k].capacity() < kept_[best].capacity())) {
          best = k;
        }
      }
      if (best < kept_.size()) {
        buffer = std::move(kept_[best]);
        kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(best));
      }
    }
    buffer.assign(n, DoublePair{0.0, 0.0});
    return buffer;
  }

  // Keeps `buffer` for a later take, dropping the oldest kept ones beyond kKeptBytes.
  void give(std::vector<DoublePair>&& buffer) {
    if (buffer.capacity() == 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_back(std::move(buffer));
    std::size_t bytes = 0;
    for (const std::vector<DoublePair>& kept : kept_) bytes += kept.capacity() * sizeof(DoublePair);
    while (bytes > kKeptBytes && !kept_.empty()) {
      bytes -= kept_.front().capacity() * sizeof(DoublePair);
      kept_.erase(kept_.begin());
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<DoublePair>> kept_;
};

PairedSpectra::~PairedSpectra() { SpectraPool::shared().give(std::move(values_)); }

void PairedSpectra::resize(std::size_t pairs, std::size_t N) {
  N_ = N;
  SpectraPool::shared().give(std::move(values_));
  values_ = SpectraPool::shared().take(pairs * (N + 2));
}

// Calls work(j, re, im) with the real and imaginary slots of `pair` for every frequency j from j0
// to j1 - 1: between 1 and N / 2 - 1 they are 2 j - 1 and 2 j, the ends have slots of their own.
template <class Work>
void forEachSlot(const PairedSpectra& spectra, DoublePair* pair, std::size_t j0, std::size_t j1,
                 Work& work) {
  const std::size_t half = spectra.half();
  const std::size_t from = std::max<std::size_t>(j0, 1);
  const std::size_t to = std::min(j1, half);
  if (j0 == 0) work(0, pair[spectra.realSlot(0)], pair[spectra.imagSlot(0)]);
  for (std::size_t j = from; j < to; ++j) work(j, pair[2 * j - 1], pair[2 * j]);
  if (j1 > half) work(half, pair[spectra.realSlot(half)], pair[spectra.imagSlot(half)]);
}

// The largest |value| of each lane of the N values from `signal`, into peaks[0] and peaks[1]:
// running maxima and minima, which do not wait for one another.
void largestMagnitudes(const DoublePair* signal, std::size_t N, double peaks[2]) {
  DoublePair high[2] = {{0.0, 0.0}, {0.0, 0.0}};
  DoublePair low[2] = {{0.0, 0.0}, {0.0, 0.0}};
  std::size_t i = 0;
  for (; i + 2 <= N; i += 2) {
    for (std::size_t k = 0; k < 2; ++k) {
      const DoublePair x = signal[i + k];
      high[k] = x > high[k] ? x : high[k];
      low[k] = x < low[k] ? x : low[k];
    }
  }
  if (i < N) {
    high[0] = signal[i] > high[0] ? signal[i] : high[0];
    low[0] = signal[i] < low[0] ? signal[i] : low[0];
  }
  for (std::size_t l = 0; l < 2; ++l) {
    peaks[l] = std::fmax(std::fmax(high[0][l], high[1][l]), -std::fmin(low[0][l], low[1][l]));
  }
}

}  // namespace

// One sweep down the column for A_1 = B_1 = 1 gives the reference motion at the bedrock, and so
// the scale from amplitudes to accelerations at each frequency. On the way it keeps, for the
// sublayers of the first block, the wave terms at their middles (A e - B / e, from which the
// strain and the stress, and A e + B / e, the acceleration), and the amplitudes at the top of
// every later block, from which a sweep over that block alone computes its terms. Once a chunk of
// frequencies has its scale, its terms become the spectra of the strain (or of the stress and the
// acceleration) in place, and each pair of sublayers is transformed back in place.
struct ResponseSolver::State {
  State(const MotionSpectrum& motionSpectrum, std::size_t layerCount, int32_t threads,
        std::size_t blockLayers, SweepLanes lanes);

  const MotionSpectrum& spectrum;
  int32_t N;
  std::size_t F;       // N / 2 + 1 frequencies
  std::size_t stride;  // F rounded up to whole lanes: the frequencies swept
  double dOmega;       // rad/s between them
  double inverseN;
  std::size_t layers;
  std::size_t blockSize;  // sublayers whose terms are kept at a time
  std::size_t chunks;     // tasks of a sweep
  std::size_t workers;    // threads of a job, at most
  std::size_t width;      // frequencies the sweep takes at a time: 4 with AVX2, else 2
  PairedInverse inverse;

  std::vector<LayerWave> waves;
  std::vector<WalkSteps> steps;  // per layer
  InputMotion motion = InputMotion::Outcrop;
  Amplitudes amplitudes;         // at the top of the layer being crossed
  std::vector<Amplitudes> tops;  // one per later block: the amplitudes at its top
  PairedSpectra first;   // per sublayer of the block: A e - B / e, then the strain's (or the
                         // stress's) spectrum, then its signal
  PairedSpectra second;  // per sublayer of the block: A e + B / e, then the acceleration's
                         // spectrum, then its signal (details)
  PairedSpectra surface;  // the surface's acceleration and velocity, then the input's velocity
  std::vector<Complex> scale;          // F: the input's spectrum over the reference amplitude
  std::vector<Complex> velocityScale;  // F: scale g / w, 0 at w = 0

  // The terms a sweep keeps, and the spectra they become.
  enum class Terms { Strain, Details };

  // Carries the amplitudes of the frequencies of `chunk` from the top of sublayer `top` down
  // to the foot of sublayer `last` - 1, keeping the terms of the sublayers of the block that
  // starts at `top`, and, when `toBottom`, the amplitudes at the tops of the later blocks and
  // the scale of those frequencies.
  void sweep(std::size_t chunk, std::size_t top, std::size_t last, Terms terms, bool toBottom);

  // The sweep's body on frequencies kWidth at a time, and its builds for the processors.
  template <std::size_t kWidth>
  [[gnu::always_inline]] inline void sweepLanes(std::size_t chunk, std::size_t top,
                                                std::size_t last, Terms terms, bool toBottom);
  void sweepPortable(std::size_t chunk, std::size_t top, std::size_t last, Terms terms,
                     bool toBottom);
#ifdef TERRAQUAKE_EQL_AVX2
  __attribute__((target("avx2"))) void sweepAvx2(std::size_t chunk, std::size_t top,
                                                 std::size_t last, Terms terms, bool toBottom);
#endif

  // Turns the kept terms of the frequencies of `chunk`, `rows` sublayers from sublayer `top`, into
  // their spectra.
  void formSpectra(std::size_t chunk, std::size_t top, std::size_t rows, Terms terms);

  // The surface's spectra (acceleration 2 scale, velocity that over i w) and, when `input`, the
  // input's velocity spectrum, in `surface`.
  void formSurface(bool input);

  // A job of `tasks` on the process's team, on at most `workers` threads.
  template <class Work>
  void run(std::size_t tasks, Work& work) {
    WorkerTeam::shared().run(tasks, workers, work);
  }

  // The sweeps of block `block` of sublayers from the amplitudes kept at its top, its spectra
  // formed, spread over the workers.
  void sweepBlock(std::size_t block, Terms terms);

  // Blocks of sublayers; a column of no layer has one, empty.
  std::size_t blocks() const { return layers == 0 ? 1 : (layers + blockSize - 1) / blockSize; }

  // The surface record: the first pointCount samples of lane 0 of `surface`'s pair 0, transformed.
  void takeSurfaceRecord(LinearResponse& response) {
    const DoublePair* signal = surface.pair(0);
    response.surface.resize(static_cast<std::size_t>(spectrum.pointCount));
    for (std::size_t i = 0; i < response.surface.size(); ++i) {
      response.surface[i] = signal[i][0] * inverseN;
    }
  }

  // Transforms pair `p` of `spectra` back in place and writes the peaks of its `count` (1 or 2)
  // signals to peaks[0 .. count - 1].
  void pairPeaks(PairedSpectra& spectra, std::size_t p, std::size_t count, double* peaks) {
    inverse(spectra.pair(p));
    double both[2];
    largestMagnitudes(spectra.pair(p), static_cast<std::size_t>(N), both);
    for (std::size_t l = 0; l < count; ++l) peaks[l] = both[l] * inverseN;
  }
};

ResponseSolver::State::State(const MotionSpectrum& motionSpectrum, std::size_t layerCount,
                             int32_t threads, std::size_t blockLayers, SweepLanes lanes)
    : spectrum(motionSpectrum),
      N(motionSpectrum.fftLength),
      F(static_cast<std::size_t>(motionSpectrum.fftLength / 2 + 1)),
      stride((F + kGroup - 1) / kGroup * kGroup),
      dOmega(2.0 * std::numbers::pi / (static_cast<double>(N) * motionSpectrum.DT)),
      inverseN(1.0 / N),
      layers(layerCount),
      blockSize(std::max<std::size_t>(
          1, std::min(layerCount,
                      blockLayers > 0
                          ? blockLayers
                          : std::max(kLeastBlock, kTermBudget / (2 * F * sizeof(Complex)))))),
      chunks((F + kChunk - 1) / kChunk),
      workers(std::min<std::size_t>(
          static_cast<std::size_t>(
              std::clamp(threads > 0 ? threads : platform::availableProcessors(), 1, kMaxThreads)),
          std::max(chunks, std::min(layerCount, blockSize) + 2))),
      width(lanes == SweepLanes::Fastest && avx2Sweep() ? 4 : 2),
      inverse(static_cast<std::size_t>(motionSpectrum.fftLength)) {
  amplitudes.resize(stride);
  tops.resize(blocks() - 1);
  for (Amplitudes& top : tops) top.resize(stride);
  first.resize((std::min(layers, blockSize) + 1) / 2, static_cast<std::size_t>(N));
  surface.resize(2, static_cast<std::size_t>(N));
  scale.resize(F);
  velocityScale.resize(F);
  waves.reserve(layers);
}

template <std::size_t kWidth>
void ResponseSolver::State::sweepLanes(std::size_t chunk, std::size_t top, std::size_t last,
                                       Terms terms, bool toBottom) {
  using Z = Group<kWidth>;
  const std::size_t j0 = chunk * kChunk;
  const std::size_t j1 = std::min(stride, j0 + kChunk);
  const std::size_t kept = top + blockSize;
  const std::size_t half = F - 1;
  double* const Are = amplitudes.Are.data();
  double* const Aim = amplitudes.Aim.data();
  double* const Bre = amplitudes.Bre.data();
  double* const Bim = amplitudes.Bim.data();
  for (std::size_t m = top; m < last; ++m) {
    if (toBottom && m > top && m % blockSize == 0) {
      tops[m / blockSize - 1].copyFrom(amplitudes, j0, j1);
    }
    const LayerWave& wave = waves[m];
    double* difference = m < kept ? first.lane(m - top) : nullptr;
    double* sum = m < kept && terms == Terms::Details ? second.lane(m - top) : nullptr;
    // A term of frequency j into its two slots of the packed half spectrum (the same in every
    // buffer of spectra: they all hold N values a lane).
    auto keep = [&](double* out, std::size_t j, double re, double im) {
      if (j >= F) return;
      out[2 * first.realSlot(j)] = re;
      out[2 * first.imagSlot(j)] = im;
    };
    PhaseWalk<kWidth> walk(wave.phase, dOmega, steps[m]);
    // The term of the four frequencies from j into their slots of the packed half spectrum:
    // between 1 and N / 2 - 1 the parts of frequency j + k are the values 2 (j + k) - 1 and
    // 2 (j + k); the ends take slots of their own.
    auto keepAll = [&](double* out, std::size_t j, const Z& z) {
      if (j >= 1 && j + kGroup <= half) {
        double* at = out + 2 * (2 * j - 1);
        for (std::size_t k = 0; k < kGroup; ++k) {
          at[4 * k] = z.real(k);
          at[4 * k + 2] = z.imag(k);
        }
      } else {
        for (std::size_t k = 0; k < kGroup; ++k) keep(out, j + k, z.real(k), z.imag(k));
      }
    };
    for (std::size_t j = j0; j < j1; j += kGroup) {
      Z factor;
      Z inverseFactor;
      walk.next(j, factor, inverseFactor);
      Z A;
      Z B;
      load(Are + j, Aim + j, A);
      load(Bre + j, Bim + j, B);
      const Z up = times(A, factor);
      const Z down = times(B, inverseFactor);
      if (difference != nullptr) keepAll(difference, j, minus(up, down));
      if (sum != nullptr) keepAll(sum, j, plus(up, down));
      // At the foot: A_(m+1) = s + d, B_(m+1) = s - d with s = (a + b) / 2, d = alpha* (a - b) / 2,
      // a = A e^2 and b = B / e^2 (the interface conditions with (1 +- alpha*) / 2 gathered).
      const Z a = times(up, factor);
      const Z b = times(down, inverseFactor);
      const Z sHalf = mean(a, b);
      const Z d = times(minus(a, b), wave.halfAlpha);
      store(plus(sHalf, d), Are + j, Aim + j);
      store(minus(sHalf, d), Bre + j, Bim + j);
    }
  }
  if (!toBottom) return;
  // A reference beyond the range of double (a column so deep and damped that nothing of that
  // frequency reaches the surface) carries nothing.
  for (std::size_t j = j0; j < std::min(F, j1); ++j) {
    const Complex A(Are[j], Aim[j]);
    const Complex B(Bre[j], Bim[j]);
    const Complex reference = motion == InputMotion::Outcrop ? 2.0 * A : A + B;
    const bool finite = std::isfinite(reference.real()) && std::isfinite(reference.imag());
    scale[j] = finite ? spectrum.X[j] / reference : Complex(0.0, 0.0);
    velocityScale[j] =
        j == 0 ? Complex(0.0, 0.0) : scale[j] * (kGravity / (static_cast<double>(j) * dOmega));
  }
}

void ResponseSolver::State::sweepPortable(std::size_t chunk, std::size_t top, std::size_t last,
                                          Terms terms, bool toBottom) {
  sweepLanes<2>(chunk, top, last, terms, toBottom);
}

#ifdef TERRAQUAKE_EQL_AVX2
void ResponseSolver::State::sweepAvx2(std::size_t chunk, std::size_t top, std::size_t last,
                                      Terms terms, bool toBottom) {
  sweepLanes<4>(chunk, top, last, terms, toBottom);
}
#endif

void ResponseSolver::State::sweep(std::size_t chunk, std::size_t top, std::size_t last,
                                  Terms terms, bool toBottom) {
#ifdef TERRAQUAKE_EQL_AVX2
  if (width == 4) {
    sweepAvx2(chunk, top, last, terms, toBottom);
    return;
  }
#endif
  sweepPortable(chunk, top, last, terms, toBottom);
}

void ResponseSolver::State::formSpectra(std::size_t chunk, std::size_t top, std::size_t rows,
                                        Terms terms) {
  const std::size_t j0 = chunk * kChunk;
  const std::size_t j1 = std::min(F, j0 + kChunk);
  for (std::size_t p = 0; 2 * p < rows; ++p) {
    // The strain, gamma = -i scale g / w Vs*^-1 (A e - B / e), or the stress, G* times it:
    // -i scale g / w rho Vs* (A e - B / e); the factor of each lane's sublayer (0 for a lane
    // with none).
    DoublePair fr{0.0, 0.0};
    DoublePair fi{0.0, 0.0};
    for (std::size_t l = 0; l < 2 && 2 * p + l < rows; ++l) {
      const LayerWave& wave = waves[top + 2 * p + l];
      const Complex f = terms == Terms::Strain ? wave.slowness : wave.impedance;
      fr[l] = f.real();
      fi[l] = f.imag();
    }
    DoublePair* terms1 = first.pair(p);
    auto strainOrStress = [&](std::size_t j, DoublePair& re, DoublePair& im) {
      const Complex v = velocityScale[j];
      const DoublePair tr = v.real() * re - v.imag() * im;
      const DoublePair ti = v.real() * im + v.imag() * re;
      const DoublePair ur = tr * fr - ti * fi;
      const DoublePair ui = tr * fi + ti * fr;
      // -i u; a zero scale (w = 0, or nothing reaching the surface) gives zeros, whatever the
      // terms are.
      const bool none = v == 0.0;
      re = none ? DoublePair{0.0, 0.0} : ui;
      im = none ? DoublePair{0.0, 0.0} : -ur;
    };
    forEachSlot(first, terms1, j0, j1, strainOrStress);
    if (terms == Terms::Strain) continue;
    // The acceleration, scale (A e + B / e).
    DoublePair* terms2 = second.pair(p);
    auto acceleration = [&](std::size_t j, DoublePair& re, DoublePair& im) {
      const Complex c = scale[j];
      const DoublePair tr = c.real() * re - c.imag() * im;
      const DoublePair ti = c.real() * im + c.imag() * re;
      const bool none = c == 0.0;
      re = none ? DoublePair{0.0, 0.0} : tr;
      im = none ? DoublePair{0.0, 0.0} : ti;
    };
    forEachSlot(second, terms2, j0, j1, acceleration);
  }
}

void ResponseSolver::State::formSurface(bool input) {
  // Pair 0: the surface acceleration 2 scale and velocity -i 2 scale g / w; pair 1: the input's
  // velocity -i X g / w.
  DoublePair* surfacePair = surface.pair(0);
  DoublePair* inputPair = surface.pair(1);
  for (std::size_t j = 0; j < F; ++j) {
    const Complex acceleration = 2.0 * scale[j];
    const Complex velocity = timesMinusI(2.0 * velocityScale[j]);
    surfacePair[surface.realSlot(j)] = DoublePair{acceleration.real(), velocity.real()};
    surfacePair[surface.imagSlot(j)] = DoublePair{acceleration.imag(), velocity.imag()};
    if (!input) continue;
    const Complex inputVelocity =
        j == 0 ? Complex(0.0, 0.0)
               : timesMinusI(spectrum.X[j] * (kGravity / (static_cast<double>(j) * dOmega)));
    inputPair[surface.realSlot(j)] = DoublePair{inputVelocity.real(), 0.0};
    inputPair[surface.imagSlot(j)] = DoublePair{inputVelocity.imag(), 0.0};
  }
}

void ResponseSolver::State::sweepBlock(std::size_t block, Terms terms) {
  const std::size_t top = block * blockSize;
  const std::size_t last = std::min(layers, top + blockSize);
  auto task = [&](std::size_t chunk, std::size_t) {
    const std::size_t j0 = chunk * kChunk;
    const std::size_t j1 = std::min(stride, j0 + kChunk);
    if (block == 0) {
      amplitudes.setFree(j0, j1);
    } else {
      amplitudes.copyFrom(tops[block - 1], j0, j1);
    }
    sweep(chunk, top, last, terms, false);
    formSpectra(chunk, top, last - top, terms);
  };
  run(chunks, task);
}

ResponseSolver::ResponseSolver(const MotionSpectrum& spectrum, std::size_t layers, int32_t threads,
                               std::size_t blockLayers, SweepLanes lanes)
    : state_(std::make_unique<State>(spectrum, layers, threads, blockLayers, lanes)) {}

ResponseSolver::~ResponseSolver() = default;

void ResponseSolver::strains(const LinearColumn& column, InputMotion motion,
                             LinearResponse& response) {
  State& s = *state_;
  layerWaves(column, s.waves);
  s.steps.resize(s.waves.size());
  for (std::size_t m = 0; m < s.waves.size(); ++m) {
    s.steps[m] = walkSteps(s.waves[m].phase, s.dOmega);
  }
  s.motion = motion;
  const std::size_t M = s.layers;
  response.peakStrain.resize(M);
  response.peakAcceleration.clear();
  response.peakStress.clear();
  response.surface.clear();
  response.peakSurfaceVelocity = 0.0;
  response.peakInputVelocity = 0.0;

  // The whole column, frequency chunk by chunk, the first block's strain spectra formed on the way.
  const std::size_t firstRows = std::min(M, s.blockSize);
  auto down = [&](std::size_t chunk, std::size_t) {
    const std::size_t j0 = chunk * kChunk;
    s.amplitudes.setFree(j0, std::min(s.stride, j0 + kChunk));
    s.sweep(chunk, 0, M, State::Terms::Strain, true);
    s.formSpectra(chunk, 0, firstRows, State::Terms::Strain);
  };
  s.run(s.chunks, down);

  // Each sublayer's peak strain from its spectrum, a pair of sublayers a task.
  for (std::size_t block = 0; block < s.blocks(); ++block) {
    const std::size_t top = block * s.blockSize;
    if (block > 0) s.sweepBlock(block, State::Terms::Strain);
    const std::size_t rows = std::min(M, top + s.blockSize) - top;
    auto peaks = [&](std::size_t p, std::size_t) {
      s.pairPeaks(s.first, p, std::min<std::size_t>(2, rows - 2 * p),
                  &response.peakStrain[top + 2 * p]);
    };
    s.run((rows + 1) / 2, peaks);
  }
}

void ResponseSolver::surfaceRecord(LinearResponse& response) {
  State& s = *state_;
  s.formSurface(false);
  s.inverse(s.surface.pair(0));
  s.takeSurfaceRecord(response);
}

void ResponseSolver::details(LinearResponse& response) {
  State& s = *state_;
  const std::size_t M = s.layers;
  response.peakAcceleration.resize(M);
  response.peakStress.resize(M);
  s.second.resize((std::min(M, s.blockSize) + 1) / 2, static_cast<std::size_t>(s.N));
  s.formSurface(true);
  for (std::size_t block = 0; block < s.blocks(); ++block) {
    const std::size_t top = block * s.blockSize;
    s.sweepBlock(block, State::Terms::Details);
    const std::size_t rows = std::min(M, top + s.blockSize) - top;
    const std::size_t pairs = (rows + 1) / 2;
    // Per task a pair of sublayers' stresses, or their accelerations; the first block's job also
    // takes the surface record and the velocities, acceleration / (i w), at the surface and of
    // the input.
    auto peaks = [&](std::size_t task, std::size_t) {
      if (task == 2 * pairs) {
        double both[2];
        s.pairPeaks(s.surface, 0, 2, both);
        response.peakSurfaceVelocity = both[1];
        s.takeSurfaceRecord(response);
        return;
      }
      if (task == 2 * pairs + 1) {
        s.pairPeaks(s.surface, 1, 1, &response.peakInputVelocity);
        return;
      }
      const bool stress = task < pairs;
      const std::size_t p = stress ? task : task - pairs;
      std::vector<double>& out = stress ? response.peakStress : response.peakAcceleration;
      s.pairPeaks(stress ? s.first : s.second, p, std::min<std::size_t>(2, rows - 2 * p),
                  &out[top + 2 * p]);
    };
    s.run(block == 0 ? 2 * pairs + 2 : 2 * pairs, peaks);
  }
}

LinearResponse linearResponse(const LinearColumn& column, InputMotion motion,
                              const MotionSpectrum& spectrum, ResponseDetail detail,
                              int32_t threads) {
  ResponseSolver solver(spectrum, column.layers.size(), threads);
  LinearResponse response;
  solver.strains(column, motion, response);
  if (detail == ResponseDetail::Everything) {
    solver.details(response);
  } else {
    solver.surfaceRecord(response);
  }
  return response;
}

}  // namespace terraquake::eql
