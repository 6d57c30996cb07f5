#include "eql/soil_curves.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "textio/input_stream.h"
#include "textio/line_reader.h"
#include "textio/tool_files.h"

namespace terraquake::eql {

// The Darendeli (2001) model (M. B. Darendeli, Development of a new family of normalized modulus
// reduction and material damping curves, PhD dissertation, The University of Texas at Austin),
// with the twelve coefficients phi_1 .. phi_12 of its calibration on the whole data set:
//
//   gamma_r = (phi_1 + phi_2 PI OCR^phi_3) sigma'_0^phi_4                (%, sigma'_0 in atm)
//   G/Gmax  = 1 / (1 + (gamma / gamma_r)^a),  a = phi_5
//   D_min   = (phi_6 + phi_7 PI OCR^phi_8) sigma'_0^phi_9 (1 + phi_10 ln f)   (%)
//   b       = phi_11 + phi_12 ln N
//   D       = b (G/Gmax)^0.1 D_Masing + D_min
//
// D_Masing is the damping of Masing loops on the curve of exponent a, from that of a = 1:
//
//   D_Masing,a=1 = 100/pi [4 (gamma - gamma_r ln((gamma + gamma_r) / gamma_r))
//                          / (gamma^2 / (gamma + gamma_r)) - 2]
//   D_Masing     = c1 D_Masing,a=1 + c2 D_Masing,a=1^2 + c3 D_Masing,a=1^3
//   c1 = -1.1143 a^2 + 1.8618 a + 0.2523
//   c2 =  0.0805 a^2 - 0.0710 a - 0.0095
//   c3 = -0.0005 a^2 + 0.0002 a + 0.0003
//
// Second source: A. R. Kottke, X. Wang and E. M. Rathje, Strata Technical Manual (the later
// edition of PEER report 2008/10), which sets out the same model. It agrees digit for digit on all
// twelve phi (0.0352, 0.0010, 0.3246, 0.3483, 0.9190; 0.8005, 0.0129, -0.1069, -0.2889, 0.2919;
// 0.6329, -0.0057), on c2 and c3, and on the forms of gamma_r, D_min, D_Masing,a=1, b and D above.
// It differs in two places, both taken here for misprints of the manual:
// - the constant of c1: 0.2533 there, 0.2523 in the dissertation. No third listing was found.
//   On the a = 1 curve the fit must reduce to D_Masing = D_Masing,a=1, and c2 and c3 do vanish
//   there exactly; c1 comes to 0.9998 with 0.2523 (about the 0.00015 that rounding three
//   four-digit coefficients allows) and to 1.0008 with 0.2533. The two differ by 0.1 % of
//   D_Masing, less than the fit's own error against the loop area (0.6 % of damping).
// - its last Masing term is printed with D_Masing,a=1 squared; with that c3 misses the loop area of
//   the a = 0.919 curve by up to 15 % of damping, where the cube stays within 0.6 %.

double darendeliReferenceStrain(const DarendeliParameters& p) {
  return (0.0352 + 0.0010 * p.PI * std::pow(p.OCR, 0.3246)) * std::pow(p.meanStress, 0.3483);
}

double darendeliMinimumDamping(const DarendeliParameters& p) {
  return (0.8005 + 0.0129 * p.PI * std::pow(p.OCR, -0.1069)) * std::pow(p.meanStress, -0.2889) *
         (1.0 + 0.2919 * std::log(p.frequency));
}

CurveValue darendeliCurve(const DarendeliParameters& p, double strain) {
  const double a = 0.9190;
  const double gammaR = darendeliReferenceStrain(p);
  CurveValue value;
  value.modulusRatio = 1.0 / (1.0 + std::pow(strain / gammaR, a));

  // Masing damping of the a = 1 curve, x = gamma / gamma_r. Its bracket is
  // 4 (1 + x) q - 2 with q = (x - ln(1 + x)) / x^2 = 1/2 + r, r = sum_(n>=3) (-1)^n x^(n-2) / n;
  // below x = 0.1 the bracket is summed as 2x + 4 r (1 + x), where the logarithm form would lose
  // its digits to cancellation (2x/3 - x^2/3 + ... of terms near 2).
  const double x = strain / gammaR;
  double bracket = 0.0;
  if (x < 0.1) {
    double r = 0.0;
    double power = x;  // x^(n-2)
    for (int32_t n = 3; n <= 24; ++n) {
      r += (n % 2 == 0 ? power : -power) / n;
      power *= x;
    }
    bracket = 2.0 * x + 4.0 * r * (1.0 + x);
  } else {
    const double numerator = strain - gammaR * std::log((strain + gammaR) / gammaR);
    bracket = 4.0 * numerator / (strain * strain / (strain + gammaR)) - 2.0;
  }
  const double masingOne = 100.0 / std::numbers::pi * bracket;
  const double c1 = -1.1143 * a * a + 1.8618 * a + 0.2523;
  const double c2 = 0.0805 * a * a - 0.0710 * a - 0.0095;
  const double c3 = -0.0005 * a * a + 0.0002 * a + 0.0003;
  const double masing =
      c1 * masingOne + c2 * masingOne * masingOne + c3 * masingOne * masingOne * masingOne;
  const double b = 0.6329 - 0.0057 * std::log(p.cycles);
  value.damping = b * std::pow(value.modulusRatio, 0.1) * masing + darendeliMinimumDamping(p);
  return value;
}

CurveValue tableCurve(const CurveTable& table, double strain) {
  const std::size_t n = table.strain.size();
  if (n == 0) return {};
  if (!(strain > table.strain.front())) return {table.modulusRatio.front(), table.damping.front()};
  if (strain >= table.strain.back()) return {table.modulusRatio.back(), table.damping.back()};
  std::size_t k = 1;
  while (table.strain[k] < strain) ++k;
  const double t = (std::log(strain) - std::log(table.strain[k - 1])) /
                   (std::log(table.strain[k]) - std::log(table.strain[k - 1]));
  return {table.modulusRatio[k - 1] + t * (table.modulusRatio[k] - table.modulusRatio[k - 1]),
          table.damping[k - 1] + t * (table.damping[k] - table.damping[k - 1])};
}

namespace {

// The numbers of a line separated by commas or blanks; false when a field is no number.
bool lineNumbers(std::string_view line, std::vector<double>& numbers) {
  numbers.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() &&
           (line[i] == ' ' || line[i] == '\t' || line[i] == ',' || line[i] == '\r')) {
      ++i;
    }
    if (i >= line.size()) break;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ',' &&
           line[end] != '\r') {
      ++end;
    }
    double value = 0.0;
    const std::string_view field = line.substr(i, end - i);
    const auto [rest, status] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (status != std::errc() || rest != field.data() + field.size() || !std::isfinite(value)) {
      return false;
    }
    numbers.push_back(value);
    i = end;
  }
  return true;
}

}  // namespace

bool readCurveFile(const std::string& path, CurveTable& table, std::string& error) {
  table = {};
  const int fd = textio::openToolInput(path);
  textio::InputStream input(fd);
  textio::LineReader reader(input, path);
  std::string_view line;
  std::vector<double> numbers;
  bool first = true;
  while (reader.next(line, error)) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    const bool isHeading = first && start != std::string_view::npos &&
                           !(std::isdigit(static_cast<unsigned char>(line[start])) ||
                             line[start] == '.' || line[start] == '-' || line[start] == '+');
    first = false;
    if (start == std::string_view::npos || line[start] == '#' || isHeading) continue;
    if (!lineNumbers(line, numbers) || numbers.size() != 3) {
      error = textio::lineLocation(path, reader.lineNumber()) +
              " does not hold three numbers (strain %, G/Gmax, damping %)";
      break;
    }
    if (!(numbers[0] > 0.0) || (!table.strain.empty() && !(numbers[0] > table.strain.back()))) {
      error = textio::lineLocation(path, reader.lineNumber()) +
              ": the strains must be positive and rising";
      break;
    }
    if (!(numbers[1] > 0.0 && numbers[1] <= 1.0) || numbers[2] < 0.0) {
      error = textio::lineLocation(path, reader.lineNumber()) +
              ": G/Gmax must lie in (0, 1] and the damping must not be negative";
      break;
    }
    table.strain.push_back(numbers[0]);
    table.modulusRatio.push_back(numbers[1]);
    table.damping.push_back(numbers[2]);
  }
  platform::closeFile(fd);
  if (error.empty() && table.strain.empty()) error = "the curve file " + path + " holds no curve";
  return error.empty();
}

}  // namespace terraquake::eql
