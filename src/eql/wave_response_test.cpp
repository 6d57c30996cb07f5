// The linear column against the closed forms of one uniform damped layer of height H on an
// elastic half-space (Kramer 1996, section 7.2), worked out here from the wave equation:
//   outcrop: H_o(w) = 1 / (cos(k* H) + i alpha* sin(k* H)), alpha* = rho_s Vs*_s / (rho_r Vs*_r)
//   within:  H_w(w) = 1 / cos(k* H)  (also the outcrop transfer on a rigid base)
// with k* = w / Vs*, Vs* = sqrt(G (1 + 2 i xi) / rho). Inside the layer on a rigid base the
// displacement is u(z) = u_s cos(k* z), so the strain at depth z is -k* u_s sin(k* z).
#include "eql/wave_response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <numeric>
#include <string>
#include <unsupported/Eigen/FFT>
#include <vector>

namespace terraquake::eql {
namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

struct Uniform {
  double H, rho, Vs, xi;           // the layer
  double rockRho, rockVs, rockXi;  // the half-space
};

Complex layerVs(double Vs, double xi) {
  return Vs * std::sqrt(Complex(1.0, 2.0 * xi));
}

Complex closedForm(const Uniform& u, InputMotion motion, double omega) {
  const Complex kH = omega / layerVs(u.Vs, u.xi) * u.H;
  if (motion == InputMotion::Within) return 1.0 / std::cos(kH);
  const Complex alpha = u.rho * layerVs(u.Vs, u.xi) / (u.rockRho * layerVs(u.rockVs, u.rockXi));
  return 1.0 / (std::cos(kH) + Complex(0.0, 1.0) * alpha * std::sin(kH));
}

// The layer cut into `pieces` equal sublayers: interfaces inside one material change nothing.
LinearColumn columnOf(const Uniform& u, int32_t pieces) {
  LinearColumn column;
  for (int32_t k = 0; k < pieces; ++k) {
    column.layers.push_back({u.H / pieces, u.rho, u.rho * u.Vs * u.Vs, u.xi});
  }
  column.bedrock = {u.rockRho, u.rockVs, u.rockXi};
  return column;
}

// Impedance ratios from soft on stiff rock to nearly matched, dampings from 0.5 % to 20 %.
const Uniform kLayers[] = {
    {20.0, 1.9, 150.0, 0.05, 2.3, 1200.0, 0.01},
    {30.0, 1.8, 250.0, 0.02, 2.2, 600.0, 0.00},
    {8.0, 2.0, 400.0, 0.20, 2.0, 450.0, 0.02},
    {50.0, 1.7, 100.0, 0.005, 2.5, 2500.0, 0.005},
};

TEST(SurfaceTransfer, UniformLayerOnElasticHalfSpace) {
  for (const Uniform& u : kLayers) {
    for (const InputMotion motion : {InputMotion::Outcrop, InputMotion::Within}) {
      for (const int32_t pieces : {1, 7}) {
        const LinearColumn column = columnOf(u, pieces);
        for (double f = 0.0; f <= 50.0; f += 0.173) {
          const double omega = 2.0 * kPi * f;
          const Complex expected = closedForm(u, motion, omega);
          const Complex actual = surfaceTransfer(column, motion, omega);
          EXPECT_LT(std::abs(actual - expected), 1e-10 * std::abs(expected))
              << "Vs " << u.Vs << " xi " << u.xi << " f " << f << " pieces " << pieces;
        }
      }
    }
  }
}

// Layers of different materials, against the displacement and shear stress carried down from
// the free surface (u = 1, tau = 0) by each layer's matrix [cos kh, sin kh / (k G*); -k G* sin kh,
// cos kh]; in the rock u = A + B and tau = i k G* (A - B), so the incident wave is
// A = (u + tau / (i k G*)) / 2.
TEST(SurfaceTransfer, LayeredColumnAgainstTheStateVector) {
  LinearColumn column;
  column.layers = {{3.0, 1.8, 1.8 * 120.0 * 120.0, 0.08},
                   {7.5, 1.95, 1.95 * 260.0 * 260.0, 0.03},
                   {2.0, 1.7, 1.7 * 90.0 * 90.0, 0.12},
                   {12.0, 2.05, 2.05 * 420.0 * 420.0, 0.015}};
  column.bedrock = {2.3, 1100.0, 0.005};
  for (double f = 0.01; f <= 40.0; f += 0.0937) {
    const double omega = 2.0 * kPi * f;
    Complex u(1.0, 0.0);
    Complex tau(0.0, 0.0);
    for (const LinearLayer& layer : column.layers) {
      const Complex Gstar(layer.G, 2.0 * layer.xi * layer.G);
      const Complex k = omega * std::sqrt(layer.rho / Gstar);
      const Complex c = std::cos(k * layer.h);
      const Complex s = std::sin(k * layer.h);
      const Complex below = u * c + tau * s / (k * Gstar);
      tau = tau * c - k * Gstar * s * u;
      u = below;
    }
    const HalfSpace& rock = column.bedrock;
    const Complex rockG = rock.rho * rock.Vs * rock.Vs * Complex(1.0, 2.0 * rock.xi);
    const Complex rockK = omega * std::sqrt(rock.rho / rockG);
    const Complex incident = (u + tau / (Complex(0.0, 1.0) * rockK * rockG)) / 2.0;
    const Complex outcrop = 1.0 / (2.0 * incident);
    const Complex within = 1.0 / u;
    EXPECT_LT(std::abs(surfaceTransfer(column, InputMotion::Outcrop, omega) - outcrop),
              1e-10 * std::abs(outcrop))
        << f;
    EXPECT_LT(std::abs(surfaceTransfer(column, InputMotion::Within, omega) - within),
              1e-10 * std::abs(within))
        << f;
  }
}

TEST(SurfaceTransfer, RigidBaseAndResonances) {
  // A rock 10^10 times stiffer than the soil (alpha* about 1e-10): the outcrop transfer becomes
  // 1 / cos(k* H) to a relative alpha* |tan(k* H)| < 1e-8, with its peaks at the resonance
  // frequencies Vs / 4H (2k + 1).
  const Uniform u = {25.0, 1.8, 200.0, 0.01, 2.0, 2e12, 0.0};
  const LinearColumn column = columnOf(u, 3);
  for (double f = 0.05; f < 30.0; f += 0.37) {
    const Complex rigid = 1.0 / std::cos(2.0 * kPi * f / layerVs(u.Vs, u.xi) * u.H);
    const Complex actual = surfaceTransfer(column, InputMotion::Outcrop, 2.0 * kPi * f);
    EXPECT_LT(std::abs(actual - rigid), 1e-7 * std::abs(rigid)) << f;
  }
  for (int32_t k = 0; k < 4; ++k) {
    const double fk = u.Vs / (4.0 * u.H) * (2 * k + 1);
    // The peak of |H| over a fine scan around fk.
    double best = 0.0;
    double bestF = 0.0;
    for (double f = 0.9 * fk; f < 1.1 * fk; f += fk * 1e-5) {
      const double magnitude = std::abs(surfaceTransfer(column, InputMotion::Outcrop, 2 * kPi * f));
      if (magnitude > best) {
        best = magnitude;
        bestF = f;
      }
    }
    EXPECT_NEAR(bestF / fk, 1.0, 2e-4) << "resonance " << k;
    // At resonance |H| is about 1 / (xi (2k + 1) pi / 2).
    EXPECT_NEAR(best * u.xi * (2 * k + 1) * kPi / 2.0, 1.0, 0.01) << "resonance " << k;
  }
}

// A unit impulse as the record and the whole padded length kept: the surface record's spectrum
// is the transfer function at every frequency of the FFT, from 0 to just below Nyquist.
TEST(LinearResponse, SurfaceRecordCarriesTheTransferFunction) {
  constexpr int32_t N = 4096;
  constexpr double DT = 0.005;
  std::vector<float> impulse(N, 0.0f);
  impulse[0] = 1.0f;
  const MotionSpectrum spectrum = motionSpectrum(impulse, DT, N);
  for (const Uniform& u : kLayers) {
    for (const InputMotion motion : {InputMotion::Outcrop, InputMotion::Within}) {
      const LinearResponse response =
          linearResponse(columnOf(u, 5), motion, spectrum, ResponseDetail::Strains);
      ASSERT_EQ(response.surface.size(), static_cast<std::size_t>(N));
      Eigen::FFT<double> fft;
      std::vector<Complex> transfer;
      fft.fwd(transfer, response.surface);
      double worst = 0.0;
      for (int32_t j = 0; j < N / 2; ++j) {
        const double omega = 2.0 * kPi * j / (N * DT);
        const Complex expected = closedForm(u, motion, omega);
        worst = std::fmax(
            worst, std::abs(transfer[static_cast<std::size_t>(j)] - expected) / std::abs(expected));
      }
      EXPECT_LT(worst, 1e-9) << "Vs " << u.Vs << " xi " << u.xi;
    }
  }
}

// A record of one harmonic at a frequency of the FFT (a whole number of periods over the padded
// length): every peak is the modulus of its complex amplitude. Within input on one layer:
// surface u_s = a / cos(k* H); at mid-depth the acceleration is a cos(k* H / 2) / cos(k* H), the
// strain g a / w^2 k* sin(k* H / 2) / cos(k* H) and the stress G* times the strain.
TEST(LinearResponse, HarmonicPeaksAtMidDepth) {
  constexpr int32_t N = 2048;
  constexpr double DT = 0.01;
  const Uniform u = {12.0, 1.9, 180.0, 0.04, 2.2, 800.0, 0.01};
  for (const int32_t bin : {37, 150, 601}) {
    const double omega = 2.0 * kPi * bin / (N * DT);
    std::vector<float> record(N);
    constexpr double a = 0.2;  // g
    for (int32_t i = 0; i < N; ++i)
      record[static_cast<std::size_t>(i)] = static_cast<float>(a * std::cos(omega * i * DT));
    const MotionSpectrum spectrum = motionSpectrum(record, DT, N);
    const LinearResponse response =
        linearResponse(columnOf(u, 1), InputMotion::Within, spectrum, ResponseDetail::Everything);
    const Complex k = omega / layerVs(u.Vs, u.xi);
    const Complex surface = a / std::cos(k * u.H);
    const double acceleration = std::abs(surface * std::cos(k * u.H / 2.0));
    const double strain =
        std::abs(kGravity * surface / (omega * omega) * k * std::sin(k * u.H / 2.0));
    const double G = u.rho * u.Vs * u.Vs;
    const double stress = std::abs(Complex(G, 2.0 * u.xi * G)) * strain;
    // The peaks are those of the samples: their phases step by 2 pi bin / N, so they land on
    // multiples of 2 pi gcd(bin, N) / N and the highest falls short of the peak by at most
    // (pi gcd / N)^2 / 2; the record's samples are rounded to float (a relative 1e-7).
    const double shortfall = std::pow(kPi * std::gcd(bin, N) / N, 2) / 2.0 + 1e-6;
    EXPECT_NEAR(response.peakAcceleration[0] / acceleration, 1.0, shortfall) << bin;
    EXPECT_NEAR(response.peakStrain[0] / strain, 1.0, shortfall) << bin;
    EXPECT_NEAR(response.peakStress[0] / stress, 1.0, shortfall) << bin;
    // Velocity: a g / w at the base, |surface| g / w at the top.
    EXPECT_NEAR(response.peakInputVelocity / (a * kGravity / omega), 1.0, shortfall) << bin;
    EXPECT_NEAR(response.peakSurfaceVelocity / (std::abs(surface) * kGravity / omega), 1.0,
                shortfall)
        << bin;
  }
}

// The same harmonic in a layer cut into 150 sublayers: at each middle z the strain is
// g a / w^2 |k* sin(k* z) / cos(k* H)|, and the acceleration a |cos(k* z) / cos(k* H)|; the result
// is the same on any number of threads, with the wave terms of 64 or 7 sublayers kept at a time
// (the column swept again for each further block), and with the sweep in the baseline
// instructions alone.
TEST(LinearResponse, ManySublayersOnAnyNumberOfThreads) {
  constexpr int32_t N = 2048;
  constexpr double DT = 0.01;
  constexpr int32_t pieces = 150;
  const Uniform u = {30.0, 1.9, 220.0, 0.03, 2.2, 900.0, 0.01};
  constexpr int32_t bin = 61;
  const double omega = 2.0 * kPi * bin / (N * DT);
  std::vector<float> record(N);
  constexpr double a = 0.1;
  for (int32_t i = 0; i < N; ++i) {
    record[static_cast<std::size_t>(i)] = static_cast<float>(a * std::sin(omega * i * DT));
  }
  const MotionSpectrum spectrum = motionSpectrum(record, DT, N);
  const LinearColumn column = columnOf(u, pieces);
  const LinearResponse one =
      linearResponse(column, InputMotion::Within, spectrum, ResponseDetail::Everything, 1);
  const Complex k = omega / layerVs(u.Vs, u.xi);
  const double shortfall = std::pow(kPi / N, 2) / 2.0 + 1e-6;
  for (int32_t m = 0; m < pieces; ++m) {
    const double z = (m + 0.5) * u.H / pieces;
    const double strain =
        std::abs(kGravity * a / (omega * omega) * k * std::sin(k * z) / std::cos(k * u.H));
    const double acceleration = std::abs(a * std::cos(k * z) / std::cos(k * u.H));
    EXPECT_NEAR(one.peakStrain[static_cast<std::size_t>(m)] / strain, 1.0, shortfall) << m;
    EXPECT_NEAR(one.peakAcceleration[static_cast<std::size_t>(m)] / acceleration, 1.0, shortfall)
        << m;
  }
  for (const int32_t threads : {1, 3, 16}) {
    for (const std::size_t block : {0u, 64u, 7u}) {
      for (const SweepLanes lanes : {SweepLanes::Fastest, SweepLanes::Portable}) {
        ResponseSolver solver(spectrum, column.layers.size(), threads, block, lanes);
        LinearResponse many;
        solver.strains(column, InputMotion::Within, many);
        solver.details(many);
        const std::string run = std::to_string(threads) + " threads, block " +
                                std::to_string(block) +
                                (lanes == SweepLanes::Portable ? ", portable" : "");
        EXPECT_EQ(many.peakStrain, one.peakStrain) << run;
        EXPECT_EQ(many.peakAcceleration, one.peakAcceleration) << run;
        EXPECT_EQ(many.peakStress, one.peakStress) << run;
        EXPECT_EQ(many.surface, one.surface) << run;
        EXPECT_EQ(many.peakSurfaceVelocity, one.peakSurfaceVelocity) << run;
        EXPECT_EQ(many.peakInputVelocity, one.peakInputVelocity) << run;
      }
    }
  }
}

}  // namespace
}  // namespace terraquake::eql
