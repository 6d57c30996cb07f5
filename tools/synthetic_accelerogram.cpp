// Writes a synthetic bedrock accelerogram in the program's input layout: one header line, then
// lines of eight F9.6 fields (g), the last line holding the remaining samples. With --peer the same
// motion is written as a PEER strong-motion record (.AT2): four header lines, the fourth giving
// NPTS and DT, then five values (g) to a line in E format.
//
// The motion is white Gaussian noise shaped by a Kanai-Tajimi ground filter (a damped oscillator
// of circular frequency wg and damping zg, whose absolute acceleration is the output) and by a
// Saragoni-Hart style envelope t^b exp(-c t), then scaled to a chosen peak. A fixed seed gives
// the same record on every machine that has IEEE arithmetic and the same libm.
//
// usage: synthetic_accelerogram [--peer] SEED POINTS DT PEAK_G [WG [ZG]] > file
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "textio/record_layout.h"

namespace {

// splitmix64: a small, well-mixed generator with a fixed sequence for each seed.
struct Random {
  uint64_t state;
  double uniform() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;  // (0, 1)
  }
  double gaussian() {
    const double pi = 3.14159265358979323846;
    return std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * pi * uniform());
  }
};

// The PEER record of `motion` (g): its header names the generator's settings.
std::string peerRecord(const std::vector<double>& motion, const std::string& dtText, double dt) {
  std::array<char, 64> field{};
  std::snprintf(field.data(), field.size(), "NPTS=%6d, DT=%9.4f SEC",
                static_cast<int>(motion.size()), dt);
  std::string out = "PEER STRONG MOTION RECORD (SYNTHETIC, MADE BY THE TERRAQUAKE GENERATOR)\r\n";
  out += "SYNTHETIC 2026, EXAMPLE STATION, 000\r\n";
  out += "ACCELERATION TIME SERIES IN UNITS OF G, DT " + dtText + " SEC\r\n";
  out += std::string(field.data()) + "\r\n";
  for (std::size_t i = 0; i < motion.size(); ++i) {
    std::snprintf(field.data(), field.size(), "%16.7E", motion[i]);
    out += field.data();
    if (i % 5 == 4 || i + 1 == motion.size()) out += "\r\n";
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  terraquake::platform::prepareConsole();
  const bool peer = argc > 1 && std::string_view(argv[1]) == "--peer";
  if (peer) {
    --argc;
    ++argv;
  }
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: synthetic_accelerogram [--peer] SEED POINTS DT PEAK_G [WG [ZG]]\n");
    return 2;
  }
  Random random{std::strtoull(argv[1], nullptr, 10)};
  const int points = std::atoi(argv[2]);
  const double dt = std::atof(argv[3]);
  const double peak = std::atof(argv[4]);
  const double wg = argc > 5 ? std::atof(argv[5]) : 15.0;  // ground filter frequency (rad/s)
  const double zg = argc > 6 ? std::atof(argv[6]) : 0.6;   // ground filter damping
  if (points < 1 || dt <= 0.0) return 2;

  // Envelope t^b exp(-c t), peaking at t = b / c, a third into the record.
  const double duration = points * dt;
  const double c = 6.0 / duration;
  const double b = 2.0;
  const double envelopePeak = std::pow(b / c, b) * std::exp(-b);

  // Ground filter integrated with small sub-steps (semi-implicit Euler on x'' + 2 zg wg x' + wg^2 x
  // = -w).
  std::vector<double> motion(points);
  double x = 0.0, v = 0.0;
  const int substeps = 20;
  const double h = dt / substeps;
  double largest = 0.0;
  for (int i = 0; i < points; ++i) {
    const double t = (i + 1) * dt;
    const double w = random.gaussian() / std::sqrt(dt);
    for (int k = 0; k < substeps; ++k) {
      const double a = -w - 2.0 * zg * wg * v - wg * wg * x;
      v += a * h;
      x += v * h;
    }
    const double ground =
        -(2.0 * zg * wg * v + wg * wg * x);  // absolute acceleration of the filter
    motion[i] = ground * std::pow(t, b) * std::exp(-c * t) / envelopePeak;
    largest = std::max(largest, std::fabs(motion[i]));
  }

  if (peer) {
    std::vector<double> scaled(motion.size());
    for (std::size_t i = 0; i < motion.size(); ++i) scaled[i] = motion[i] * peak / largest;
    const std::string out = peerRecord(scaled, argv[3], dt);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }

  std::string out = "Synthetic bedrock motion: seed " + std::string(argv[1]) + ", " +
                    std::to_string(points) + " points, DT " + argv[3] + " s, peak " + argv[4] +
                    " g\r\n";
  for (int i = 0; i < points; ++i) {
    terraquake::textio::formatReal(static_cast<float>(motion[i] * peak / largest), 9, 6, out);
    if (i % 8 == 7 || i == points - 1) out += "\r\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
