// Discrete Fourier transforms of real signals, in double, for the wave analysis: a record's half
// spectrum, and signals back from their half spectra two at a time. A half spectrum of a signal of
// N points (N even) holds the N / 2 + 1 values of frequencies j / (N DT), j = 0 .. N / 2; the
// transforms are unscaled both ways (the inverse of the forward is N times the signal). Lengths
// whose factors are 2, 3 and 5 are the fastest.
//
// The library behind them is pocketfft (BSD licence), the FFT of NumPy and SciPy, in the
// header-only form Debian ships: its plans transform the two lanes of a vector register's values
// at once, which is most of the analysis's time.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace terraquake::eql {

// Two doubles in the lanes of one vector register (SSE2, the x86-64 baseline): a value of each of
// two signals.
using DoublePair = double __attribute__((vector_size(2 * sizeof(double))));

// The half spectrum of `signal`: spectrum.size() must be signal.size() / 2 + 1.
void forwardReal(std::span<const double> signal, std::span<std::complex<double>> spectrum);

// The inverse transform of two half spectra at once, each in its lane, held in the packed order
// of N values: Re X_0, Re X_1, Im X_1, Re X_2, Im X_2, ..., Re X_(N/2) (the imaginary parts at 0
// and N / 2, which those of a real signal do not have, left out). Made once for a length, used
// from any number of threads at a time.
class PairedInverse {
 public:
  explicit PairedInverse(std::size_t N);
  ~PairedInverse();
  PairedInverse(const PairedInverse&) = delete;
  PairedInverse& operator=(const PairedInverse&) = delete;

  std::size_t length() const { return N_; }

  // In place: the N packed values at `data` become the N samples of the two signals.
  void operator()(DoublePair* data) const;

 private:
  struct Plan;
  std::size_t N_;
  std::unique_ptr<Plan> plan_;
};

}  // namespace terraquake::eql
