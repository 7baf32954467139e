#include "generator/surface.h"

#include <string>

#include "common/numeric.h"
#include "generator/expression_compiled.h"
#include "generator/expression_eval.h"
#include "generator/expression_text.h"
#include "scene/scene_writer.h"

void settle_subdivisions(int16_t& subdiv1, int16_t& subdiv2) {
  if (subdiv1 < kMinSubdivisions || subdiv1 > kMaxSubdivisions) subdiv1 = kDefaultSubdivisions;
  if (subdiv2 < kMinSubdivisions || subdiv2 > kMaxSubdivisions) subdiv2 = kDefaultSubdivisions;
  const int32_t columns = subdiv1 + 1;
  if (columns * (subdiv2 + 1) > kMaxGridPoints) {
    subdiv2 = static_cast<int16_t>(kMaxGridPoints / columns - 1);
  }
}

namespace {

double evaluate_at(const SurfacePlan& s, const char* expression, float u, float v) {
  const ValueText value1(u);
  const ValueText value2(v);
  // The working copy grows with each substitution (an occurrence of a
  // variable grows by the length of its value text), so it is a string
  // rather than a fixed 300-byte area that long expressions would overrun.
  std::string work(expression);
  if (s.var1[0] != '\0') str_replace_word(work, s.var1, value1.text, word_delimiters);
  if (s.var2[0] != '\0') str_replace_word(work, s.var2, value2.text, word_delimiters);
  return expr_evaluate(&work[0]);
}

}  // namespace

double eval_f1(const SurfacePlan& plan, float u, float v) {
  return evaluate_at(plan, plan.f1, u, v);
}
double eval_f2(const SurfacePlan& plan, float u, float v) {
  return evaluate_at(plan, plan.f2, u, v);
}
double eval_f3(const SurfacePlan& plan, float u, float v) {
  return evaluate_at(plan, plan.f3, u, v);
}

namespace {

// Visits the grid's points row by row: visit(x, y, z) for each, stopping at
// the first visit that gives false. Each range is walked from its minimum by
// repeated addition of its step, exactly subdiv + 1 times, so that the grid
// has the points its counts announce even for reversed or empty ranges and
// for steps too small to move the value.
template <typename Visit>
bool walk_surface_grid(const SurfacePlan& plan, int32_t subdiv1, int32_t subdiv2, Visit visit) {
  const float min1 = plan.min1, max1 = plan.max1;
  const float min2 = plan.min2, max2 = plan.max2;
  // Steps in double, rounded to single precision once.
  const float du = to_float32((static_cast<double>(max1) - min1) / subdiv1);
  const float dv = to_float32((static_cast<double>(max2) - min2) / subdiv2);

  // Each expression is read once; the compiled form gives the same values
  // and the same expr_error as evaluating the substituted text, point by
  // point, in the order f1, f2, f3 (a failure's code carries over).
  const CompiledExpression f1 = expr_compile(plan.f1, plan.var1, plan.var2);
  const CompiledExpression f2 = expr_compile(plan.f2, plan.var1, plan.var2);
  const CompiledExpression f3 = expr_compile(plan.f3, plan.var1, plan.var2);

  float v = min2;
  for (int32_t j = 0; j <= subdiv2; ++j) {
    float u = min1;
    for (int32_t i = 0; i <= subdiv1; ++i) {
      const double x = f1.evaluate(u, v);
      const double y = f2.evaluate(u, v);
      const double z = f3.evaluate(u, v);
      if (!visit(x, y, z)) return false;
      u = to_float32(static_cast<double>(u) + du);
    }
    v = to_float32(static_cast<double>(v) + dv);
  }
  return true;
}

}  // namespace

void sample_surface(const SurfacePlan& plan, int32_t subdiv1, int32_t subdiv2,
                    std::vector<double>& xyz) {
  xyz.clear();
  xyz.reserve(static_cast<size_t>(subdiv1 + 1) * static_cast<size_t>(subdiv2 + 1) * 3);
  walk_surface_grid(plan, subdiv1, subdiv2, [&xyz](double x, double y, double z) {
    for (const double c : {x, y, z}) xyz.push_back(fits_float32(c) ? c : 0.0);
    return true;
  });
}

bool write_surface(const SurfacePlan& plan, std::FILE* out) {
  int16_t subdiv1 = plan.subdiv1;
  int16_t subdiv2 = plan.subdiv2;
  settle_subdivisions(subdiv1, subdiv2);

  // At most 32767 points and 65534 steps: both fit the unsigned 16-bit counts.
  const uint16_t columns = static_cast<uint16_t>(subdiv1 + 1);
  const uint16_t rows = static_cast<uint16_t>(subdiv2 + 1);
  const uint16_t points = static_cast<uint16_t>(columns * rows);
  const uint16_t steps = static_cast<uint16_t>((2 * subdiv1 + 2) * rows);

  SceneTextBuffer text(out);
  if (!text.count(points)) return false;
  if (!walk_surface_grid(plan, subdiv1, subdiv2,
                         [&text](double x, double y, double z) { return text.point(x, y, z); })) {
    return false;
  }

  if (!text.count(steps)) return false;
  const uint16_t c1 = static_cast<uint16_t>(plan.color1);
  const uint16_t c2 = static_cast<uint16_t>(plan.color2);
  // The rows, each begun by a move to its first point.
  for (uint16_t i = 1; i <= points; ++i) {
    if (!text.step(i, i % columns == 1 ? 0 : c1)) return false;
  }
  // The columns, each from the first row down through increasing var2.
  for (uint16_t i = 1; i <= columns; ++i) {
    for (uint16_t j = 0; j < rows; ++j) {
      if (!text.step(static_cast<uint16_t>(i + j * columns), j == 0 ? 0 : c2)) return false;
    }
  }
  return text.flush();
}
