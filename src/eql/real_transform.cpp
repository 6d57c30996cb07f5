#include "eql/real_transform.h"

#include <complex>
#include <cstddef>
#include <span>

// The library's own thread pool stays out: the analysis spreads its transforms over its own team.
#define POCKETFFT_NO_MULTITHREADING
#include TERRAQUAKE_POCKETFFT_HEADER

namespace terraquake::eql {

void forwardReal(std::span<const double> signal, std::span<std::complex<double>> spectrum) {
  const pocketfft::shape_t shape{signal.size()};
  const pocketfft::stride_t in{static_cast<std::ptrdiff_t>(sizeof(double))};
  const pocketfft::stride_t out{static_cast<std::ptrdiff_t>(sizeof(std::complex<double>))};
  pocketfft::r2c(shape, in, out, 0, pocketfft::FORWARD, signal.data(), spectrum.data(), 1.0, 1);
}

void inverseReal(const std::complex<double>* spectra, std::size_t spectrumStride, double* signals,
                 std::size_t signalStride, std::size_t count, std::size_t N) {
  if (count == 0) return;
  const pocketfft::shape_t shape{count, N};
  const pocketfft::stride_t in{
      static_cast<std::ptrdiff_t>(spectrumStride * sizeof(std::complex<double>)),
      static_cast<std::ptrdiff_t>(sizeof(std::complex<double>))};
  const pocketfft::stride_t out{static_cast<std::ptrdiff_t>(signalStride * sizeof(double)),
                                static_cast<std::ptrdiff_t>(sizeof(double))};
  pocketfft::c2r(shape, in, out, 1, pocketfft::BACKWARD, spectra, signals, 1.0, 1);
}

std::size_t inverseBatch() { return pocketfft::detail::VLEN<double>::val; }

}  // namespace terraquake::eql
