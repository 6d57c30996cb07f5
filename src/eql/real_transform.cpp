#include "eql/real_transform.h"

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

// The library's own thread pool stays out: the analysis spreads its transforms over its own team.
#define POCKETFFT_NO_MULTITHREADING
// Its own vector lanes stay out too: the pairs below are ours, and without its lanes the library
// takes its buffers from malloc (16-byte aligned, as a pair needs) instead of aligned_alloc with
// sizes that are not multiples of the alignment, which C11 did not allow (AddressSanitizer stops
// on it).
#define POCKETFFT_NO_VECTORS
// g++ sees uninitialized values in the library's complex products on our pairs, which are its
// scratch buffers, written before they are read; the warning stays on for the project's own code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include TERRAQUAKE_POCKETFFT_HEADER
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace terraquake::eql {

void forwardReal(std::span<const double> signal, std::span<std::complex<double>> spectrum) {
  const pocketfft::shape_t shape{signal.size()};
  const pocketfft::stride_t in{static_cast<std::ptrdiff_t>(sizeof(double))};
  const pocketfft::stride_t out{static_cast<std::ptrdiff_t>(sizeof(std::complex<double>))};
  pocketfft::r2c(shape, in, out, 0, pocketfft::FORWARD, signal.data(), spectrum.data(), 1.0, 1);
}

// The library's plan of a real transform, whose execution takes values of any arithmetic type:
// here the pairs, each operation done on both lanes. The packed order is the plan's own.
struct PairedInverse::Plan {
  explicit Plan(std::size_t N) : plan(N) {}
  pocketfft::detail::pocketfft_r<double> plan;
};

PairedInverse::PairedInverse(std::size_t N) : N_(N), plan_(std::make_unique<Plan>(N)) {}

PairedInverse::~PairedInverse() = default;

void PairedInverse::operator()(DoublePair* data) const {
  plan_->plan.exec(data, 1.0, pocketfft::BACKWARD);
}

}  // namespace terraquake::eql
