#include "engine/content/shapes/polynomial.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"

namespace TQ::Content {
namespace {

std::vector<double> Roots(const std::vector<double>& ascending) {
  const Polynomial p(ascending.begin(), ascending.end());
  const CRootList roots = PolynomialRoots(p);
  return {roots.begin(), roots.end()};
}

void ExpectRoots(const std::vector<double>& got, const std::vector<double>& want, double tolerance) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "root " << i;
}

TEST(PolynomialTest, TermsAreReversedAndNegligibleLeadingTermsDropped) {
  struct Case {
    std::vector<double> terms;  // highest power first
    std::vector<double> ascending;
    std::vector<double> roots;  // in the order they are listed
  };
  const Case cases[] = {
      {{0, 0, 2, -4}, {-4, 2}, {2}},
      {{1e-7, 1, -3, 2}, {2, -3, 1}, {2, 1}},
      {{-1e-6, 1e-6, 5}, {5}, {}},
      {{0, 0}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.terms));
    const Polynomial p = PolynomialFromTerms(c.terms.data(), c.terms.data() + c.terms.size());
    EXPECT_EQ(std::vector<double>(p.begin(), p.end()), c.ascending);
    const CRootList roots = PolynomialRoots(p);
    ExpectRoots({roots.begin(), roots.end()}, c.roots, 1e-12);
  }
}

TEST(PolynomialTest, ClosedFormsListTheirRootsInOrderAndRepeatedRootsOnce) {
  struct Case {
    const char* name;
    std::vector<double> ascending;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {"double root of a quadratic", {1, -2, 1}, {1}},
      {"no real root", {1, 0, 1}, {}},
      {"quadratic roots near each other merge", {0.99999, -2, 1}, {1}},
      {"three roots", {-6, 11, -6, 1}, {3, 1, 2}},
      {"one real root", {-1, 0, 0, 1}, {1}},
      {"triple root", {-1, 3, -3, 1}, {1}},
      {"double root at zero", {0, 0, -1, 1}, {1, 0}},
      {"negative real root", {8, 0, 0, 1}, {-2}},
      {"linear", {3, -2}, {1.5}},
      {"constant", {3, 0}, {}},
      {"too many coefficients", {1, 2, 3, 4, 5}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRoots(Roots(c.ascending), c.roots, 1e-9);
  }
}

TEST(PolynomialTest, CubicRootsRefusesOtherCounts) {
  const Polynomial quadratic{1, 2, 3};
  try {
    CubicRoots(quadratic);
    FAIL() << "no error";
  } catch (const CException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidUse);
  }
}

TEST(PolynomialTest, TinyLeadingCoefficientAndNonFiniteInputGiveFiniteRoots) {
  // A leading coefficient small against the others puts the closed form far off; the polished
  // roots still solve the cubic, and nothing non-finite is listed.
  const std::vector<double> roots = Roots({-1, 1, 0, 2e-6});
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_LT(std::fabs(-1 + roots[0] + 2e-6 * roots[0] * roots[0] * roots[0]), 1e-14);
  const std::vector<double> quadratic = Roots({-1, 1, 2e-6});
  ASSERT_EQ(quadratic.size(), 2u);
  EXPECT_LT(std::fabs(-1 + quadratic[0] + 2e-6 * quadratic[0] * quadratic[0]), 1e-14);
  for (const auto& p : {Polynomial{NAN, 1, 1, 1}, Polynomial{1, 1, 1, 0}, Polynomial{1, INFINITY, 0, 1},
                        Polynomial{1, 1, 0}}) {
    for (double r : PolynomialRoots(p)) EXPECT_TRUE(std::isfinite(r)) << r;
  }
}

// A root far from the other two makes the leading coefficient small against the rest: the closed
// forms then give the near roots as differences of large terms, and only the polishing keeps
// them. The built roots are the answer (rounding the coefficients moves them by far less). Past
// about 1e7 the discriminant's sign is itself lost to rounding, and no polishing finds a root
// the closed form did not give.
TEST(PolynomialTest, RootsNearZeroSurviveAFarThirdRoot) {
  struct Case {
    double r0, r1, far;
  };
  const Case cases[] = {
      {0.25, 0.75, 1e3}, {0.25, 0.75, -1e5}, {0.1, 0.9, 1e7}, {-0.5, 0.3, -1e6}, {0.6, 0.65, 1e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r0 << ", " << c.r1 << ", " << c.far);
    // c3·(t - r0)(t - r1)(t - far) with c0 near 1, as curve crossings scale them.
    const double c3 = 1 / std::fabs(c.far);
    const Polynomial p{-c3 * c.r0 * c.r1 * c.far, c3 * (c.r0 * c.r1 + (c.r0 + c.r1) * c.far),
                       -c3 * (c.r0 + c.r1 + c.far), c3};
    std::vector<double> got;
    for (double r : PolynomialRoots(p)) got.push_back(r);
    std::sort(got.begin(), got.end());
    std::vector<double> want{c.r0, c.r1, c.far};
    std::sort(want.begin(), want.end());
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-9 * std::max(1.0, std::fabs(want[i])));
  }
}

// numpy's companion-matrix eigenvalues as the independent answer for cubics built from three
// roots in [0, 1], with coefficients scaled by 1000.
TEST(PolynomialTest, CubicRootsAgreeWithNumpy) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "no numpy";
  std::mt19937_64 random(83);
  std::uniform_real_distribution<double> unit(0, 1);
  constexpr int kCount = 1000;
  std::vector<std::array<double, 3>> built(kCount);
  std::vector<Polynomial> cubics(kCount);
  const std::string input = testing::TempDir() + "shape_cubics_" + std::to_string(getpid()) + ".txt";
  const std::string output = testing::TempDir() + "shape_cubic_roots_" + std::to_string(getpid()) + ".txt";
  {
    std::ofstream out(input);
    out.precision(17);
    for (int i = 0; i < kCount; ++i) {
      auto& r = built[i];
      for (double& x : r) x = unit(random);
      const double c3 = 1000, c2 = -1000 * (r[0] + r[1] + r[2]);
      const double c1 = 1000 * (r[0] * r[1] + r[0] * r[2] + r[1] * r[2]), c0 = -1000 * r[0] * r[1] * r[2];
      cubics[i] = {c0, c1, c2, c3};
      out << c3 << ' ' << c2 << ' ' << c1 << ' ' << c0 << '\n';
    }
  }
  const std::string script =
      "import numpy, sys\n"
      "out = open(sys.argv[2], 'w')\n"
      "for line in open(sys.argv[1]):\n"
      "    r = numpy.roots([float(v) for v in line.split()])\n"
      "    out.write(' '.join(repr(float(v.real)) for v in sorted(r, key=lambda v: v.real)) + '\\n')\n";
  const std::string scriptPath = testing::TempDir() + "shape_cubic_roots_" + std::to_string(getpid()) + ".py";
  std::ofstream(scriptPath) << script;
  ASSERT_EQ(std::system(("/usr/bin/python3 " + scriptPath + " " + input + " " + output).c_str()), 0);
  std::ifstream in(output);
  int compared = 0;
  for (int i = 0; i < kCount; ++i) {
    std::string line;
    ASSERT_TRUE(std::getline(in, line)) << i;
    std::istringstream fields(line);
    std::vector<double> want{std::istream_iterator<double>(fields), std::istream_iterator<double>()};
    auto r = built[i];
    std::sort(r.begin(), r.end());
    if (r[1] - r[0] < 0.03 || r[2] - r[1] < 0.03) continue;
    const CRootList roots = PolynomialRoots(cubics[i]);
    std::vector<double> got(roots.begin(), roots.end());
    std::sort(got.begin(), got.end());
    SCOPED_TRACE(line);
    ExpectRoots(got, want, 1e-9);
    ++compared;
  }
  EXPECT_GT(compared, 700);
}

}  // namespace
}  // namespace TQ::Content
