// The Darendeli (2001) curves against values evaluated by hand from the published model (at 30
// significant digits, independently of this code), and the tabulated curves and their file.
#include "eql/soil_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/test_support.h"
#include "textio/run_error.h"

namespace terraquake::eql {
namespace {

struct HandValue {
  double PI, OCR, stress, strain;        // %, -, atm, %
  double gammaR, modulusRatio, Dmin, D;  // %, -, %, %
  double frequency = 1.0, cycles = 10.0;  // Hz, -
};

// Non-plastic at 1 atm (gamma_r = phi_1 exactly), a plastic over-consolidated clay at 2 atm, a
// high-plasticity clay at half an atmosphere, and a deep medium clay; small to large strains.
// The last, a shallow heavily over-consolidated clay loaded at 5 Hz for 20 cycles near its
// reference strain, is evaluated from the coefficients as the second source lists them.
const HandValue kHandValues[] = {
    {0, 1, 1, 0.001, 0.0352, 0.963476821688396, 0.8005, 1.17423179890754},
    {0, 1, 1, 0.1, 0.0352, 0.276968291203166, 0.8005, 13.7913165471488},
    {20, 2, 2, 0.01, 0.0766971879351494, 0.866719593609741, 0.851327484847789, 2.44750935384191},
    {20, 2, 2, 1, 0.0766971879351494, 0.0862827775670334, 0.851327484847789, 19.4911887380908},
    {50, 4, 0.5, 0.03, 0.089245556389448, 0.731429721193788, 1.65744255078052, 5.27869693618083},
    {15, 1, 3.2, 0.3, 0.075274426360407, 0.219146342408894, 0.710311025149038, 15.2687078790716},
    {35, 3, 0.25, 0.05, 0.0525684815992548763, 0.511507001266523039, 2.63685127671583639,
     10.2004374563483975, 5, 20},
};

TEST(DarendeliCurves, HandValues) {
  for (const HandValue& v : kHandValues) {
    DarendeliParameters p;
    p.PI = v.PI;
    p.OCR = v.OCR;
    p.meanStress = v.stress;
    p.frequency = v.frequency;
    p.cycles = v.cycles;
    const CurveValue value = darendeliCurve(p, v.strain);
    EXPECT_NEAR(darendeliReferenceStrain(p), v.gammaR, 1e-13) << v.PI << " " << v.strain;
    EXPECT_NEAR(darendeliMinimumDamping(p), v.Dmin, 1e-13) << v.PI << " " << v.strain;
    EXPECT_NEAR(value.modulusRatio, v.modulusRatio, 1e-13) << v.PI << " " << v.strain;
    EXPECT_NEAR(value.damping, v.D, 1e-11) << v.PI << " " << v.strain;
  }
}

// The fit D_Masing = c1 D1 + c2 D1^2 + c3 D1^3 (D1 the Masing damping of the a = 1 curve) stands
// for the area of Masing loops on the curve of exponent a = 0.919. Here that area is integrated
// numerically, D = 100/pi (4 W / (tau gamma) - 2) with W the area under the backbone
// tau / (Gmax gamma_r) = x / (1 + x^a) up to x = gamma / gamma_r, and the fit is held to it within
// its accuracy (0.6 % of damping from x = 0.001 to 1000). A squared last term, or c2 or c3 off by
// a tenth, or the a = 1 damping itself, miss it by 1 to 15 %.
TEST(DarendeliCurves, MasingFitFollowsTheLoopAreaOfItsCurve) {
  const double a = 0.9190;
  const auto backbone = [a](double s) { return s / (1.0 + std::pow(s, a)); };
  DarendeliParameters p;  // PI 0, OCR 1, 1 atm: gamma_r = 0.0352 %
  const double gammaR = 0.0352;
  const double b = 0.6329 - 0.0057 * std::log(10.0);
  for (int32_t k = -12; k <= 12; ++k) {
    const double x = std::pow(10.0, k / 4.0);
    // Simpson's rule over 40 geometric pieces from x 1e-10 to x, the rest (s^2 / 2) in closed form.
    double area = 0.5 * (x * 1e-10) * (x * 1e-10);
    for (int32_t piece = 0; piece < 40; ++piece) {
      const double lo = x * std::pow(10.0, -10.0 + piece / 4.0);
      const double hi = x * std::pow(10.0, -10.0 + (piece + 1) / 4.0);
      const int32_t n = 64;
      const double h = (hi - lo) / n;
      double sum = backbone(lo) + backbone(hi);
      for (int32_t i = 1; i < n; ++i) sum += (i % 2 == 1 ? 4.0 : 2.0) * backbone(lo + i * h);
      area += sum * h / 3.0;
    }
    const double loop = 100.0 / std::acos(-1.0) * (4.0 * area / (x * backbone(x)) - 2.0);
    const CurveValue value = darendeliCurve(p, x * gammaR);
    const double masing = (value.damping - darendeliMinimumDamping(p)) /
                          (b * std::pow(value.modulusRatio, 0.1));
    EXPECT_NEAR(masing, loop, 0.65) << x;
  }
}

TEST(DarendeliCurves, SmallStrainEndAndReferenceStrain) {
  DarendeliParameters p;
  p.PI = 30.0;
  p.OCR = 1.5;
  p.meanStress = 0.8;
  const double gammaR = darendeliReferenceStrain(p);
  EXPECT_DOUBLE_EQ(darendeliCurve(p, gammaR).modulusRatio, 0.5);
  // At zero strain the curve starts at G = Gmax and D = D_min. At small strains the Masing
  // damping's bracket, whose two terms of about 2 cancel, follows its expansion 2x/3 - x^2/3 +
  // x^3/5 (x = gamma / gamma_r), and the curve runs on smoothly where its evaluation changes form
  // (x = 0.1).
  EXPECT_EQ(darendeliCurve(p, 0.0).modulusRatio, 1.0);
  EXPECT_DOUBLE_EQ(darendeliCurve(p, 0.0).damping, darendeliMinimumDamping(p));
  const double a = 0.9190;
  const double c1 = -1.1143 * a * a + 1.8618 * a + 0.2523;
  const double c2 = 0.0805 * a * a - 0.0710 * a - 0.0095;
  const double c3 = -0.0005 * a * a + 0.0002 * a + 0.0003;
  const double b = 0.6329 - 0.0057 * std::log(10.0);
  for (const double x : {1e-9, 1e-6, 1e-3}) {
    const CurveValue value = darendeliCurve(p, x * gammaR);
    const double m = 100.0 / std::acos(-1.0) * (2.0 * x / 3.0 - x * x / 3.0 + x * x * x / 5.0);
    const double expansion =
        b * std::pow(value.modulusRatio, 0.1) * (c1 * m + c2 * m * m + c3 * m * m * m);
    EXPECT_NEAR((value.damping - darendeliMinimumDamping(p)) / expansion, 1.0, 1e-6) << x;
  }
  const double below = darendeliCurve(p, 0.1 * (1.0 - 1e-9) * gammaR).damping;
  const double above = darendeliCurve(p, 0.1 * (1.0 + 1e-9) * gammaR).damping;
  EXPECT_NEAR(above / below, 1.0, 1e-9);
  // The loading frequency and the number of cycles: D_min (1 + 0.2919 ln f); b falls with ln N.
  DarendeliParameters fast = p;
  fast.frequency = 10.0;
  EXPECT_NEAR(darendeliMinimumDamping(fast) / darendeliMinimumDamping(p),
              1.0 + 0.2919 * std::log(10.0), 1e-14);
}

TEST(TableCurve, LinearInTheLogarithmOfStrainAndFlatBeyondItsEnds) {
  const CurveTable table = {{0.001, 0.1, 1.0}, {1.0, 0.6, 0.2}, {1.0, 10.0, 20.0}};
  // sqrt(0.001 x 0.1) = 0.01 lies half way between the first two points.
  EXPECT_NEAR(tableCurve(table, 0.01).modulusRatio, 0.8, 1e-14);
  EXPECT_NEAR(tableCurve(table, 0.01).damping, 5.5, 1e-13);
  EXPECT_NEAR(tableCurve(table, std::sqrt(0.1)).modulusRatio, 0.4, 1e-14);
  EXPECT_EQ(tableCurve(table, 0.1).modulusRatio, 0.6);
  EXPECT_EQ(tableCurve(table, 1e-6).damping, 1.0);
  EXPECT_EQ(tableCurve(table, 0.0).modulusRatio, 1.0);
  EXPECT_EQ(tableCurve(table, 5.0).damping, 20.0);
}

class CurveFile : public test_support::ScratchFolderTest {
 protected:
  CurveFile() : ScratchFolderTest(::testing::TempDir() + "curve_file_") {}
  std::string path() const { return (dir_ / "curve.csv").string(); }
};

TEST_F(CurveFile, ReadsHeadingCommentsAndBothSeparators) {
  test_support::writeFile(dir_ / "curve.csv",
                          "strain_percent,G_Gmax,damping_percent\r\n"
                          "# Seed and Idriss style sand\r\n"
                          "0.0001, 1.0, 0.5\r\n"
                          "\r\n"
                          "0.01 0.8\t3\r\n"
                          "1,0.1,20\n");
  CurveTable table;
  std::string error;
  ASSERT_TRUE(readCurveFile(path(), table, error)) << error;
  EXPECT_EQ(table.strain, (std::vector<double>{0.0001, 0.01, 1.0}));
  EXPECT_EQ(table.modulusRatio, (std::vector<double>{1.0, 0.8, 0.1}));
  EXPECT_EQ(table.damping, (std::vector<double>{0.5, 3.0, 20.0}));
}

TEST_F(CurveFile, Faults) {
  struct Case {
    const char* text;
    const char* error;  // after the path
  };
  const Case cases[] = {
      {"0.01,1\r\n", "line 1 of @ does not hold three numbers (strain %, G/Gmax, damping %)"},
      {"0.01,1,1\r\n0.01,0.9,2\r\n", "line 2 of @: the strains must be positive and rising"},
      {"0.01,1.2,1\r\n",
       "line 1 of @: G/Gmax must lie in (0, 1] and the damping must not be negative"},
      {"0.01,0.9,x\r\n", "line 1 of @ does not hold three numbers (strain %, G/Gmax, damping %)"},
      {"strain,G,D\r\n# nothing\r\n", "the curve file @ holds no curve"},
  };
  for (const Case& c : cases) {
    test_support::writeFile(dir_ / "curve.csv", c.text);
    CurveTable table;
    std::string error;
    EXPECT_FALSE(readCurveFile(path(), table, error)) << c.text;
    std::string expected = c.error;
    expected.replace(expected.find('@'), 1, path());
    EXPECT_EQ(error, expected);
  }
  EXPECT_THROW(readCurveFile((dir_ / "none.csv").string(), *std::make_unique<CurveTable>(),
                             *std::make_unique<std::string>()),
               textio::Refusal);
}

}  // namespace
}  // namespace terraquake::eql
