// Discrete Fourier transforms of real signals, in double, for the wave analysis: a record's half
// spectrum, and the signals of many half spectra at once. A half spectrum of a signal of N points
// (N even) holds the N / 2 + 1 values of frequencies j / (N DT), j = 0 .. N / 2; the transforms
// are unscaled both ways (the inverse of the forward is N times the signal). Lengths whose
// factors are 2, 3 and 5 are the fastest.
//
// The library behind them is pocketfft (BSD licence), the FFT of NumPy and SciPy, in the
// header-only form Debian ships: its inverse transforms several signals in the lanes of the
// processor's vector registers, which is most of the analysis's time.
#pragma once

#include <complex>
#include <cstddef>
#include <span>

namespace terraquake::eql {

// The half spectrum of `signal`: spectrum.size() must be signal.size() / 2 + 1.
void forwardReal(std::span<const double> signal, std::span<std::complex<double>> spectrum);

// The `count` signals of N points whose half spectra begin `spectrumStride` values apart at
// `spectra`, written `signalStride` values apart at `signals`. The imaginary parts of the values at
// 0 and at N / 2 are taken as 0, as those of a real signal are.
void inverseReal(const std::complex<double>* spectra, std::size_t spectrumStride, double* signals,
                 std::size_t signalStride, std::size_t count, std::size_t N);

// How many signals one call of inverseReal best takes together: the vector lanes of the build.
std::size_t inverseBatch();

}  // namespace terraquake::eql
