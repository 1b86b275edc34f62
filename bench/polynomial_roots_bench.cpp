// A million cubics through PolynomialRoots beside GSL's gsl_poly_solve_cubic on the same
// coefficients (GSL takes the monic form, so it gets them divided by the leading one). On a busy
// machine, --benchmark_repetitions=11 --benchmark_enable_random_interleaving=true lets both sides
// share its quiet and busy moments.

#include <benchmark/benchmark.h>
#include <gsl/gsl_poly.h>

#include <random>
#include <vector>

#include "engine/content/shapes/polynomial.h"

namespace {

constexpr int kCubics = 1000000;

// Cubics with one or three real roots in equal shares, as line-curve crossings give them.
const std::vector<TQ::Content::Polynomial>& Cubics() {
  static const std::vector<TQ::Content::Polynomial> cubics = [] {
    std::mt19937_64 random(83);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<TQ::Content::Polynomial> list;
    list.reserve(kCubics);
    for (int i = 0; i < kCubics; ++i) {
      const double a = 1 + unit(random) * 0.5, r0 = unit(random), r1 = unit(random), r2 = unit(random);
      if (i % 2) {
        list.push_back({-a * r0 * r1 * r2, a * (r0 * r1 + r0 * r2 + r1 * r2), -a * (r0 + r1 + r2), a});
      } else {
        list.push_back({unit(random), unit(random), unit(random), a});
      }
    }
    return list;
  }();
  return cubics;
}

void BM_PolynomialRoots(benchmark::State& state) {
  const auto& cubics = Cubics();
  for (auto _ : state) {
    size_t found = 0;
    for (const auto& c : cubics) found += TQ::Content::PolynomialRoots(c).size();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kCubics);
}
BENCHMARK(BM_PolynomialRoots)->Unit(benchmark::kMillisecond);

void BM_GslPolySolveCubic(benchmark::State& state) {
  const auto& cubics = Cubics();
  for (auto _ : state) {
    size_t found = 0;
    for (const auto& c : cubics) {
      double x0, x1, x2;
      found +=
          static_cast<size_t>(gsl_poly_solve_cubic(c[2] / c[3], c[1] / c[3], c[0] / c[3], &x0, &x1, &x2));
      benchmark::DoNotOptimize(x0);
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kCubics);
}
BENCHMARK(BM_GslPolySolveCubic)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
