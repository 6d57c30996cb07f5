#include "eql/wave_response.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Frequencies are taken two at a time, each quantity as the real and the imaginary parts of two
// frequencies in two vector registers of the x86-64 baseline (SSE2), the sweep doing the same
// arithmetic on both: twice the work per instruction of complex numbers one by one, which keep
// their two parts in one register.
constexpr std::size_t kLanes = 2;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

struct ComplexLanes {
  Lanes re;
  Lanes im;
};

inline ComplexLanes operator*(const ComplexLanes& a, const ComplexLanes& b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
inline ComplexLanes operator*(const ComplexLanes& a, Complex b) {
  return {a.re * b.real() - a.im * b.imag(), a.re * b.imag() + a.im * b.real()};
}
inline ComplexLanes operator+(const ComplexLanes& a, const ComplexLanes& b) {
  return {a.re + b.re, a.im + b.im};
}
inline ComplexLanes operator-(const ComplexLanes& a, const ComplexLanes& b) {
  return {a.re - b.re, a.im - b.im};
}

inline Lanes loadLanes(const double* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void storeLanes(double* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// The two values as complex numbers, one after the other from `out`.
inline void storeComplex(Complex* out, const ComplexLanes& z) {
  const Lanes first = __builtin_shufflevector(z.re, z.im, 0, 2);
  const Lanes second = __builtin_shufflevector(z.re, z.im, 1, 3);
  // A complex number is laid out as its real and imaginary parts, in that order.
  std::memcpy(reinterpret_cast<double*>(out), &first, sizeof first);
  std::memcpy(reinterpret_cast<double*>(out + 1), &second, sizeof second);
}

// e^{w_j phase} and its inverse for the frequencies j and j + 1, for j = j0, j0 + 2, ... in turn,
// by one product per step; at every multiple of kReseed the factors are evaluated afresh
// (e^{w_j phase}, and its product with e^{dw phase}), so that rounding cannot build up, and so
// that a walk started at any multiple of kReseed gives the same values.
class PhaseWalk {
 public:
  static constexpr std::size_t kReseed = 64;
  static_assert(kReseed % kLanes == 0);

  PhaseWalk(Complex phase, double dOmega) : phase_(phase), dOmega_(dOmega) {
    for (std::size_t k = 0; k < kLanes; ++k) {
      offset_[k] = std::exp(static_cast<double>(k) * dOmega * phase);
      inverseOffset_[k] = std::exp(-static_cast<double>(k) * dOmega * phase);
    }
    step_ = std::exp(static_cast<double>(kLanes) * dOmega * phase);
    inverseStep_ = std::exp(-static_cast<double>(kLanes) * dOmega * phase);
  }

  // The factors and their inverses at frequencies j and j + 1 (from a multiple of kReseed, one
  // pair after the other).
  void next(std::size_t j, ComplexLanes& factor, ComplexLanes& inverse) {
    if (j % kReseed == 0) {
      const Complex seed = std::exp(static_cast<double>(j) * dOmega_ * phase_);
      const Complex inverseSeed = std::exp(-static_cast<double>(j) * dOmega_ * phase_);
      for (std::size_t k = 0; k < kLanes; ++k) {
        const Complex f = times(seed, offset_[k]);
        const Complex g = times(inverseSeed, inverseOffset_[k]);
        factor_.re[k] = f.real();
        factor_.im[k] = f.imag();
        inverse_.re[k] = g.real();
        inverse_.im[k] = g.imag();
      }
    } else {
      factor_ = factor_ * step_;
      inverse_ = inverse_ * inverseStep_;
    }
    factor = factor_;
    inverse = inverse_;
  }

 private:
  Complex phase_;
  double dOmega_;
  Complex offset_[kLanes];
  Complex inverseOffset_[kLanes];
  Complex step_;
  Complex inverseStep_;
  ComplexLanes factor_{};
  ComplexLanes inverse_{};
};

// Frequencies swept as one task: a multiple of the walk's reseeding step, so that the chunks'
// walks give the values of one walk over all frequencies.
constexpr std::size_t kChunk = 4 * PhaseWalk::kReseed;

// The wave terms kept at a time take at most about this many bytes (a block of sublayers), but a
// block holds at least kLeastBlock sublayers.
constexpr std::size_t kTermBudget = 48u << 20;
constexpr std::size_t kLeastBlock = 64;

// Threads at the most, whatever is asked or the machine reports.
constexpr int32_t kMaxThreads = 256;

// -i z.
inline Complex timesMinusI(Complex z) { return {z.imag(), -z.real()}; }

// The largest |value| of a signal, in four running maxima that do not wait for one another.
double largestMagnitude(std::span<const double> signal) {
  double peak[4] = {0.0, 0.0, 0.0, 0.0};
  std::size_t i = 0;
  for (; i + 4 <= signal.size(); i += 4) {
    for (std::size_t k = 0; k < 4; ++k) {
      const double magnitude = std::fabs(signal[i + k]);
      peak[k] = magnitude > peak[k] ? magnitude : peak[k];
    }
  }
  for (; i < signal.size(); ++i) peak[0] = std::fmax(peak[0], std::fabs(signal[i]));
  return std::fmax(std::fmax(peak[0], peak[1]), std::fmax(peak[2], peak[3]));
}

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

// The amplitudes of the up- and down-going waves at each frequency, the real and the imaginary
// parts apart, as the sweep takes them two frequencies at a time.
struct Amplitudes {
  std::vector<double> Are;
  std::vector<double> Aim;
  std::vector<double> Bre;
  std::vector<double> Bim;

  void resize(std::size_t n) {
    for (std::vector<double>* part : {&Are, &Aim, &Bre, &Bim}) part->resize(n);
  }
  // A_1 = B_1 = 1: the free surface's, for a unit amplitude there.
  void setFree(std::size_t j0, std::size_t j1) {
    std::fill(Are.begin() + static_cast<std::ptrdiff_t>(j0),
              Are.begin() + static_cast<std::ptrdiff_t>(j1), 1.0);
    std::fill(Bre.begin() + static_cast<std::ptrdiff_t>(j0),
              Bre.begin() + static_cast<std::ptrdiff_t>(j1), 1.0);
    std::fill(Aim.begin() + static_cast<std::ptrdiff_t>(j0),
              Aim.begin() + static_cast<std::ptrdiff_t>(j1), 0.0);
    std::fill(Bim.begin() + static_cast<std::ptrdiff_t>(j0),
              Bim.begin() + static_cast<std::ptrdiff_t>(j1), 0.0);
  }
  void copyFrom(const Amplitudes& other, std::size_t j0, std::size_t j1) {
    const auto from = static_cast<std::ptrdiff_t>(j0);
    const auto to = static_cast<std::ptrdiff_t>(j1);
    std::copy(other.Are.begin() + from, other.Are.begin() + to, Are.begin() + from);
    std::copy(other.Aim.begin() + from, other.Aim.begin() + to, Aim.begin() + from);
    std::copy(other.Bre.begin() + from, other.Bre.begin() + to, Bre.begin() + from);
    std::copy(other.Bim.begin() + from, other.Bim.begin() + to, Bim.begin() + from);
  }
};

// One sweep down the column for A_1 = B_1 = 1 gives the reference motion at the bedrock, and so
// the scale from amplitudes to accelerations at each frequency. On the way it keeps, for the
// sublayers of the first block, the wave terms at their middles (A e - B / e, from which the
// strain and the stress, and A e + B / e, the acceleration), and the amplitudes at the top of
// every later block, from which a sweep over that block alone computes its terms. Once a chunk of
// frequencies has its scale, its terms become the spectra of the strain (or of the stress and the
// acceleration) in place, and the signals are transformed back a few sublayers at a time.
struct ResponseSolver::State {
  State(const MotionSpectrum& motionSpectrum, std::size_t layerCount, int32_t threads,
        std::size_t blockLayers);

  const MotionSpectrum& spectrum;
  int32_t N;
  std::size_t F;  // N / 2 + 1 frequencies
  std::size_t stride;  // F rounded up to whole lanes: the values kept per sublayer
  double dOmega;  // rad/s between them
  double inverseN;
  std::size_t layers;
  std::size_t blockSize;  // sublayers whose terms are kept at a time
  std::size_t chunks;     // tasks of a sweep
  std::size_t batch;      // signals transformed back together
  std::size_t workers;    // threads of a job, at most
  std::vector<std::vector<double>> signals;  // one per worker, batch x N values

  std::vector<LayerWave> waves;
  InputMotion motion = InputMotion::Outcrop;
  Amplitudes amplitudes;         // at the top of the layer being crossed
  std::vector<Amplitudes> tops;  // one per later block: the amplitudes at its top
  std::vector<Complex> first;    // `stride` per sublayer of the block: A e - B / e, then the
                                 // strain's (or the stress's) spectrum
  std::vector<Complex> second;   // `stride` per sublayer of the block: A e + B / e, then the
                                 // acceleration's spectrum (details)
  std::vector<Complex> surface;  // F per signal of the surface and the input (see Surface)
  std::vector<Complex> scale;    // F: the input's spectrum over the reference amplitude
  std::vector<Complex> velocityScale;  // F: scale g / w, 0 at w = 0

  // The terms a sweep keeps, and the spectra they become.
  enum class Terms { Strain, Details };

  // Carries the amplitudes of the frequencies of `chunk` from the top of sublayer `top` down
  // to the foot of sublayer `last` - 1, keeping the terms of the sublayers of the block that
  // starts at `top`, and, when `toBottom`, the amplitudes at the tops of the later blocks and
  // the scale of those frequencies.
  void sweep(std::size_t chunk, std::size_t top, std::size_t last, Terms terms, bool toBottom);

  // Turns the kept terms of the frequencies of `chunk`, `rows` sublayers from sublayer `top`, into
  // their spectra.
  void formSpectra(std::size_t chunk, std::size_t top, std::size_t rows, Terms terms);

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

  // The largest |value| of each of the signals of the `count` half spectra from `spectra`,
  // `apart` values apart, into peaks[0 .. count - 1].
  void peaks(std::size_t worker, const Complex* spectra, std::size_t apart, std::size_t count,
             double* peaks);
};

ResponseSolver::State::State(const MotionSpectrum& motionSpectrum, std::size_t layerCount,
                             int32_t threads, std::size_t blockLayers)
    : spectrum(motionSpectrum),
      N(motionSpectrum.fftLength),
      F(static_cast<std::size_t>(motionSpectrum.fftLength / 2 + 1)),
      stride((F + kLanes - 1) / kLanes * kLanes),
      dOmega(2.0 * std::numbers::pi / (static_cast<double>(N) * motionSpectrum.DT)),
      inverseN(1.0 / N),
      layers(layerCount),
      blockSize(std::max<std::size_t>(
          1, std::min(layerCount,
                      blockLayers > 0
                          ? blockLayers
                          : std::max(kLeastBlock, kTermBudget / (2 * F * sizeof(Complex)))))),
      chunks((F + kChunk - 1) / kChunk),
      batch(inverseBatch()),
      workers(std::min<std::size_t>(
          static_cast<std::size_t>(
              std::clamp(threads > 0 ? threads : platform::availableProcessors(), 1, kMaxThreads)),
          std::max(chunks, (2 * std::min(layerCount, blockSize) + batch - 1) / batch + 1))) {
  signals.assign(workers, std::vector<double>(batch * static_cast<std::size_t>(N)));
  amplitudes.resize(stride);
  tops.resize(blocks() - 1);
  for (Amplitudes& top : tops) top.resize(stride);
  first.resize(std::min(layers, blockSize) * stride);
  scale.resize(F);
  velocityScale.resize(F);
  waves.reserve(layers);
}

void ResponseSolver::State::sweep(std::size_t chunk, std::size_t top, std::size_t last,
                                  Terms terms, bool toBottom) {
  const std::size_t j0 = chunk * kChunk;
  const std::size_t j1 = std::min(stride, j0 + kChunk);
  const std::size_t kept = top + blockSize;
  double* const Are = amplitudes.Are.data();
  double* const Aim = amplitudes.Aim.data();
  double* const Bre = amplitudes.Bre.data();
  double* const Bim = amplitudes.Bim.data();
  for (std::size_t m = top; m < last; ++m) {
    if (toBottom && m > top && m % blockSize == 0) {
      tops[m / blockSize - 1].copyFrom(amplitudes, j0, j1);
    }
    const LayerWave& wave = waves[m];
    Complex* difference = m < kept ? &first[(m - top) * stride] : nullptr;
    Complex* sum = m < kept && terms == Terms::Details ? &second[(m - top) * stride] : nullptr;
    PhaseWalk walk(wave.phase, dOmega);
    for (std::size_t j = j0; j < j1; j += kLanes) {
      ComplexLanes half;
      ComplexLanes inverse;
      walk.next(j, half, inverse);
      const ComplexLanes A{loadLanes(Are + j), loadLanes(Aim + j)};
      const ComplexLanes B{loadLanes(Bre + j), loadLanes(Bim + j)};
      const ComplexLanes up = A * half;
      const ComplexLanes down = B * inverse;
      if (difference != nullptr) storeComplex(difference + j, up - down);
      if (sum != nullptr) storeComplex(sum + j, up + down);
      // At the foot: A_(m+1) = s + d, B_(m+1) = s - d with s = (a + b) / 2, d = alpha* (a - b) / 2,
      // a = A e^2 and b = B / e^2 (the interface conditions with (1 +- alpha*) / 2 gathered).
      const ComplexLanes a = up * half;
      const ComplexLanes b = down * inverse;
      const ComplexLanes sHalf{0.5 * (a.re + b.re), 0.5 * (a.im + b.im)};
      const ComplexLanes d = (a - b) * wave.halfAlpha;
      const ComplexLanes nextA = sHalf + d;
      const ComplexLanes nextB = sHalf - d;
      storeLanes(Are + j, nextA.re);
      storeLanes(Aim + j, nextA.im);
      storeLanes(Bre + j, nextB.re);
      storeLanes(Bim + j, nextB.im);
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

void ResponseSolver::State::formSpectra(std::size_t chunk, std::size_t top, std::size_t rows,
                                        Terms terms) {
  const std::size_t j0 = chunk * kChunk;
  const std::size_t j1 = std::min(F, j0 + kChunk);
  for (std::size_t row = 0; row < rows; ++row) {
    // The strain, gamma = -i scale g / w Vs*^-1 (A e - B / e), or the stress, G* times it:
    // -i scale g / w rho Vs* (A e - B / e).
    const Complex factor =
        terms == Terms::Strain ? waves[top + row].slowness : waves[top + row].impedance;
    Complex* terms1 = &first[row * stride];
    for (std::size_t j = j0; j < j1; ++j) {
      const Complex v = velocityScale[j];
      terms1[j] = v == 0.0 ? Complex(0.0, 0.0) : timesMinusI(times(times(v, terms1[j]), factor));
    }
    if (terms == Terms::Strain) continue;
    // The acceleration, scale (A e + B / e).
    Complex* terms2 = &second[row * stride];
    for (std::size_t j = j0; j < j1; ++j) {
      const Complex c = scale[j];
      terms2[j] = c == 0.0 ? Complex(0.0, 0.0) : times(c, terms2[j]);
    }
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

void ResponseSolver::State::peaks(std::size_t worker, const Complex* spectra, std::size_t apart,
                                  std::size_t count, double* peaks) {
  std::vector<double>& signal = signals[worker];
  const auto n = static_cast<std::size_t>(N);
  inverseReal(spectra, apart, signal.data(), n, count, n);
  // The transform is unscaled: |x| / N is largest where |x| is, and rounds the same as the
  // scaled values would.
  for (std::size_t k = 0; k < count; ++k) {
    peaks[k] = largestMagnitude(std::span<const double>(signal).subspan(k * n, n)) * inverseN;
  }
}

// The signals of the surface and of the input that the details add, in the rows of `surface`.
enum Surface : std::size_t { kSurfaceAcceleration, kSurfaceVelocity, kInputVelocity, kSurfaceRows };

ResponseSolver::ResponseSolver(const MotionSpectrum& spectrum, std::size_t layers, int32_t threads,
                               std::size_t blockLayers)
    : state_(std::make_unique<State>(spectrum, layers, threads, blockLayers)) {}

ResponseSolver::~ResponseSolver() = default;

void ResponseSolver::strains(const LinearColumn& column, InputMotion motion,
                             LinearResponse& response) {
  State& s = *state_;
  layerWaves(column, s.waves);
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

  // Each sublayer's peak strain from its spectrum, a few sublayers a task.
  for (std::size_t block = 0; block < s.blocks(); ++block) {
    const std::size_t top = block * s.blockSize;
    if (block > 0) s.sweepBlock(block, State::Terms::Strain);
    const std::size_t rows = std::min(M, top + s.blockSize) - top;
    auto peaks = [&](std::size_t task, std::size_t worker) {
      const std::size_t row = task * s.batch;
      s.peaks(worker, &s.first[row * s.stride], s.stride, std::min(s.batch, rows - row),
              &response.peakStrain[top + row]);
    };
    s.run((rows + s.batch - 1) / s.batch, peaks);
  }
}

void ResponseSolver::surfaceRecord(LinearResponse& response) {
  State& s = *state_;
  // The surface motion is 2 A_1 = 2 times the scale.
  std::vector<Complex> twice(s.F);
  for (std::size_t j = 0; j < s.F; ++j) twice[j] = 2.0 * s.scale[j];
  std::vector<double>& signal = s.signals[0];
  inverseReal(twice.data(), s.F, signal.data(), static_cast<std::size_t>(s.N), 1,
              static_cast<std::size_t>(s.N));
  response.surface.resize(static_cast<std::size_t>(s.spectrum.pointCount));
  for (std::size_t i = 0; i < response.surface.size(); ++i) {
    response.surface[i] = signal[i] * s.inverseN;
  }
}

void ResponseSolver::details(LinearResponse& response) {
  State& s = *state_;
  const std::size_t M = s.layers;
  response.peakAcceleration.resize(M);
  response.peakStress.resize(M);
  s.second.resize(s.first.size());
  surfaceRecord(response);
  for (std::size_t block = 0; block < s.blocks(); ++block) {
    const std::size_t top = block * s.blockSize;
    s.sweepBlock(block, State::Terms::Details);
    const std::size_t rows = std::min(M, top + s.blockSize) - top;
    const std::size_t tasks = (rows + s.batch - 1) / s.batch;
    // Per task a few sublayers' stresses, or their accelerations; the first block's job also
    // takes the velocities, acceleration / (i w), at the surface and of the input.
    auto peaks = [&](std::size_t task, std::size_t worker) {
      if (task == 2 * tasks) {
        double velocities[2];
        std::vector<Complex>& spectra = s.surface;
        spectra.assign(2 * s.F, Complex(0.0, 0.0));
        for (std::size_t j = 1; j < s.F; ++j) {
          spectra[j] = timesMinusI(2.0 * s.velocityScale[j]);
          spectra[s.F + j] =
              timesMinusI(s.spectrum.X[j] * (kGravity / (static_cast<double>(j) * s.dOmega)));
        }
        s.peaks(worker, spectra.data(), s.F, 2, velocities);
        response.peakSurfaceVelocity = velocities[0];
        response.peakInputVelocity = velocities[1];
        return;
      }
      const bool stress = task < tasks;
      const std::size_t row = (stress ? task : task - tasks) * s.batch;
      const std::vector<Complex>& spectra = stress ? s.first : s.second;
      std::vector<double>& out = stress ? response.peakStress : response.peakAcceleration;
      s.peaks(worker, &spectra[row * s.stride], s.stride, std::min(s.batch, rows - row),
              &out[top + row]);
    };
    s.run(block == 0 ? 2 * tasks + 1 : 2 * tasks, peaks);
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
