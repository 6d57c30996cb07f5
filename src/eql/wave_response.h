// The linear response of horizontal layers on an elastic half-space to vertically travelling shear
// waves, in the frequency domain. Each layer has the complex modulus G* = G (1 + 2 i xi); in layer
// m the displacement is u = A_m e^{i(wt + k*_m z)} + B_m e^{i(wt - k*_m z)} (z down from the top of
// the layer, k*_m = w / Vs*_m, Vs*_m = sqrt(G*_m / rho_m)), A the up-going and B the down-going
// wave. The free surface gives A_1 = B_1; continuity of displacement and shear stress at the foot
// of layer m gives (alpha*_m = rho_m Vs*_m / rho_(m+1) Vs*_(m+1), E = e^{i k*_m h_m})
//
//   A_(m+1) = 1/2 A_m (1 + alpha*_m) E + 1/2 B_m (1 - alpha*_m) / E
//   B_(m+1) = 1/2 A_m (1 - alpha*_m) E + 1/2 B_m (1 + alpha*_m) / E
//
// (Kramer, Geotechnical Earthquake Engineering, 1996, section 7.2). The input motion is given
// either as the outcrop motion of the bedrock (2 A at a free rock surface: the incident wave
// alone) or as the motion within the bedrock at the foot of the column (A + B there).
//
// Everything is computed in double. The input record is padded with zeros to fftLength points and
// the response is computed at every frequency of its discrete spectrum, from 0 to the Nyquist
// frequency: the record's transform is taken once, and each response is a real inverse transform
// of half a spectrum (real_transform.h).
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace terraquake::eql {

// Standard gravity (m/s^2): accelerations in g become m/s^2.
constexpr double kGravity = 9.80665;

// How the input record is to be understood.
enum class InputMotion {
  Outcrop,  // recorded on rock at the surface: the incident wave doubled
  Within,   // recorded within the bedrock at the foot of the column: incident plus reflected
};

// One uniform layer of the linear model.
struct LinearLayer {
  double h = 0.0;    // thickness (m)
  double rho = 0.0;  // mass density (t/m^3)
  double G = 0.0;    // shear modulus (kPa)
  double xi = 0.0;   // damping ratio (fraction of critical)
};

// The bedrock below the column: an elastic half-space.
struct HalfSpace {
  double rho = 0.0;  // mass density (t/m^3)
  double Vs = 0.0;   // shear-wave velocity (m/s)
  double xi = 0.0;   // damping ratio
};

struct LinearColumn {
  std::vector<LinearLayer> layers;  // from the surface down
  HalfSpace bedrock;
};

// The transfer function from the input motion to the surface motion at circular frequency
// `omega` (rad/s): surface acceleration / input acceleration.
std::complex<double> surfaceTransfer(const LinearColumn& column, InputMotion motion, double omega);

// The input record's half spectrum: the samples (g) padded with zeros to fftLength points.
struct MotionSpectrum {
  int32_t pointCount = 0;               // samples of the record
  int32_t fftLength = 0;                // N, even (a multiple of 4 is fastest): the padded length
  double DT = 0.0;                      // s
  std::vector<std::complex<double>> X;  // N / 2 + 1 values, frequency j / (N DT)
};

MotionSpectrum motionSpectrum(std::span<const float> samples, double DT, int32_t fftLength);

// What a response computes besides the peak strains and the surface record.
enum class ResponseDetail {
  Strains,     // peak strain at the middle of each layer, and the surface record
  Everything,  // also the peak acceleration and peak shear stress at the middle of each layer
};

struct LinearResponse {
  std::vector<double> peakStrain;        // per layer, at its middle (fraction)
  std::vector<double> peakAcceleration;  // per layer, at its middle (g); Everything only
  std::vector<double> peakStress;        // per layer, at its middle (kPa); Everything only
  std::vector<double> surface;           // the surface acceleration, pointCount samples (g)
  double peakSurfaceVelocity = 0.0;      // m/s, over the whole padded length; Everything only
  double peakInputVelocity = 0.0;        // m/s, of the input record itself; Everything only
};

// Which instructions the sweep down the column may use: the fastest the processor has (four
// frequencies to a vector register with AVX2), or the x86-64 baseline's alone. Both give the same
// bits; the choice is there so that the tests can hold the one to the other.
enum class SweepLanes { Fastest, Portable };

// The responses of one column's sublayers to one record, computed again and again with new
// properties, as an iteration does: the buffers, the transforms and the team of threads are made
// once and kept from one response to the next.
//
// Each response sweeps down the column frequency by frequency, the frequencies in chunks spread
// over the threads, and then takes the inverse transform of each sublayer's strain (and, for the
// details, stress and acceleration) spectrum, two sublayers at a time spread over the threads.
// Every value is computed by the same arithmetic on any thread, so the result does not depend on
// their number. The megabytes of spectra are kept by the process for the next solvers.
class ResponseSolver {
 public:
  // For columns of `layers` layers under the record of `spectrum` (kept by reference: it must
  // outlive the solver), on `threads` threads (0: the processors this process may run on). The
  // wave terms of `blockLayers` layers are kept at a time, the column swept again for each
  // further block (0: as many as some 48 MB hold, but at least 64).
  ResponseSolver(const MotionSpectrum& spectrum, std::size_t layers, int32_t threads = 0,
                 std::size_t blockLayers = 0, SweepLanes lanes = SweepLanes::Fastest);
  ~ResponseSolver();
  ResponseSolver(const ResponseSolver&) = delete;
  ResponseSolver& operator=(const ResponseSolver&) = delete;

  // The peak strains of `column` under the record taken as `motion`; the other fields of
  // `response` are left empty.
  void strains(const LinearColumn& column, InputMotion motion, LinearResponse& response);

  // Adds the surface record to `response`, the response that the last call of strains computed.
  void surfaceRecord(LinearResponse& response);

  // Adds the surface record, the peak accelerations, the peak stresses and the peak velocities
  // to `response`, the response that the last call of strains computed.
  void details(LinearResponse& response);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The response of `column` to the record of `spectrum`, taken as `motion`. The strain and the
// velocity have no static part: their zero-frequency terms are left out. The work is spread over
// `threads` threads (0: the processors this process may run on); the result does not depend on
// their number.
LinearResponse linearResponse(const LinearColumn& column, InputMotion motion,
                              const MotionSpectrum& spectrum, ResponseDetail detail,
                              int32_t threads = 0);

}  // namespace terraquake::eql
