// Evaluations per second of typical substituted expressions: the evaluator,
// its plain reference reading, and the same formula written directly in C++
// (with the same single-precision roundings of the operands), all in one
// binary so that the ratios compare like with like. Then the sampler's two
// ways over a grid: the text path (substitute "(%f)" values, evaluate text)
// and the compiled form of the same expression.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <string>

#include "common/numeric.h"
#include "generator/expression_compiled.h"
#include "generator/expression_eval.h"
#include "generator/expression_reference.h"
#include "generator/expression_text.h"

namespace {

struct Formula {
  const char* name;
  const char* text;  // as the sampler hands it over, variables substituted
  double (*direct)(double u, double v);
};

double f32(double x) { return to_float32(x); }

// SIN((u))*COS((v))
double direct_sin_cos(double u, double v) { return f32(std::sin(u)) * f32(std::cos(v)); }

// Torus x coordinate: (3+COS((v)))*COS((u))
double direct_torus_x(double u, double v) {
  return f32(f32(3.0 + f32(std::cos(v)))) * f32(std::cos(u));
}

// Sphere z coordinate: 2*SIN((u))*SIN((v)) with the first "*" splitting.
double direct_sphere(double u, double v) {
  return f32(2.0) * f32(f32(std::sin(u)) * f32(std::sin(v)));
}

// A longer one: SQRT((u)^2+(v)^2)*EXP(-((u)^2+(v)^2)/4)
double direct_bump(double u, double v) {
  const double u2 = std::pow(f32(u), 2.0), v2 = std::pow(f32(v), 2.0);
  const double r = std::sqrt(f32(u2) + f32(v2));
  const double inner = -(f32(f32(u2) + f32(v2)) / 4.0);
  return f32(r) * f32(std::exp(inner));
}

const Formula kFormulas[] = {
    {"sin_cos", "SIN((0.500000))*COS((1.250000))", direct_sin_cos},
    {"torus_x", "(3+COS((1.250000)))*COS((0.500000))", direct_torus_x},
    {"sphere_z", "2*SIN((0.500000))*SIN((1.250000))", direct_sphere},
    {"bump", "SQRT((0.500000)^2+(1.250000)^2)*EXP(-((0.500000)^2+(1.250000)^2)/4)", direct_bump},
};

void evaluate_with(benchmark::State& state, double (*evaluate)(char*)) {
  const Formula& f = kFormulas[state.range(0)];
  const size_t n = std::strlen(f.text) + 1;
  char work[300];
  for (auto _ : state) {
    std::memcpy(work, f.text, n);  // each evaluation gets its own copy, as in the sampler
    benchmark::DoNotOptimize(evaluate(work));
  }
  state.SetLabel(f.name);
  state.SetItemsProcessed(state.iterations());
}

void BM_Evaluate(benchmark::State& state) { evaluate_with(state, expr_evaluate); }
void BM_EvaluateReference(benchmark::State& state) {
  evaluate_with(state, expr_evaluate_reference);
}

void BM_Direct(benchmark::State& state) {
  const Formula& f = kFormulas[state.range(0)];
  double u = 0.5, v = 1.25;
  // The direct formula must be the same computation, to the bit.
  char work[300];
  std::memcpy(work, f.text, std::strlen(f.text) + 1);
  const double expected = expr_evaluate(work), got = f.direct(u, v);
  if (std::memcmp(&expected, &got, sizeof got) != 0) {
    state.SkipWithError("the direct formula differs from the expression");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(f.direct(u, v));
  }
  state.SetLabel(f.name);
  state.SetItemsProcessed(state.iterations());
}

// One grid point's worth of the sampler's work for one coordinate:
// substitute both variables into a fresh copy, then evaluate.
void BM_SubstituteAndEvaluate(benchmark::State& state) {
  const std::string expression = "SIN(U)*COS(V)";
  std::string work;
  for (auto _ : state) {
    work = expression;
    str_replace_word(work, "U", "(0.500000)", word_delimiters);
    str_replace_word(work, "V", "(1.250000)", word_delimiters);
    benchmark::DoNotOptimize(expr_evaluate(work.data()));
  }
  state.SetItemsProcessed(state.iterations());
}

// The formulas above as the dialogue hands them over, in U and V.
const char* const kGridFormulas[] = {
    "SIN(U)*COS(V)",
    "(3+COS(V))*COS(U)",
    "2*SIN(U)*SIN(V)",
    "SQRT(U^2+V^2)*EXP(-(U^2+V^2)/4)",
};

// The points of a 181 x 181 grid over -3..3, one per evaluation, in the
// sampler's single precision.
class Grid {
 public:
  float u() const { return value(i_); }
  float v() const { return value(j_); }
  void next() {
    if (++i_ == kSize) {
      i_ = 0;
      if (++j_ == kSize) j_ = 0;
    }
  }

 private:
  static constexpr int kSize = 181;
  static float value(int k) {
    return static_cast<float>(-3.0 + 6.0 * static_cast<double>(k) / (kSize - 1));
  }
  int i_ = 0, j_ = 0;
};

void BM_GridTextPath(benchmark::State& state) {
  const char* text = kGridFormulas[state.range(0)];
  Grid grid;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        CompiledExpression::evaluate_substituted(text, "U", "V", grid.u(), grid.v()));
    grid.next();
  }
  state.SetLabel(kFormulas[state.range(0)].name);
  state.SetItemsProcessed(state.iterations());
}

void BM_GridCompiled(benchmark::State& state) {
  const char* text = kGridFormulas[state.range(0)];
  const CompiledExpression compiled = expr_compile(text, "U", "V");
  // The compiled form must give the text path's values, to the bit.
  Grid check;
  for (int k = 0; k < 181 * 181; ++k, check.next()) {
    const double want =
        CompiledExpression::evaluate_substituted(text, "U", "V", check.u(), check.v());
    const double got = compiled.evaluate(check.u(), check.v());
    if (std::memcmp(&want, &got, sizeof got) != 0 || compiled.uses_text()) {
      state.SkipWithError("the compiled form differs from the text path");
      return;
    }
  }
  Grid grid;
  for (auto _ : state) {
    benchmark::DoNotOptimize(compiled.evaluate(grid.u(), grid.v()));
    grid.next();
  }
  state.SetLabel(kFormulas[state.range(0)].name);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Evaluate)->DenseRange(0, 3);
BENCHMARK(BM_EvaluateReference)->DenseRange(0, 3);
BENCHMARK(BM_Direct)->DenseRange(0, 3);
BENCHMARK(BM_SubstituteAndEvaluate);
BENCHMARK(BM_GridTextPath)->DenseRange(0, 3);
BENCHMARK(BM_GridCompiled)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
