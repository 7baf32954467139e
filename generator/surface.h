// Sampling a parametric surface and writing it as a QMZ scene file.
//
// The surface F(var1, var2) = (f1, f2, f3) is sampled on a grid of
// (subdiv1 + 1) x (subdiv2 + 1) points; the file holds those points and a
// path that traces every row (constant var2) in color1, then every column
// (constant var1) in color2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "generator/expression_check.h"

/// Sizes of the text fields, NUL included.
constexpr size_t kFileNameSize = 200;
constexpr size_t kVariableNameSize = 50;
/// Longest file name that the command line may give: room is kept for the
/// ".qmz" that may be appended.
constexpr size_t kMaxFileNameArgument = 195;

/// Subdivisions per range: 5..500; other answers become kDefaultSubdivisions.
constexpr int16_t kMinSubdivisions = 5;
constexpr int16_t kMaxSubdivisions = 500;
constexpr int16_t kDefaultSubdivisions = 30;
/// The file's counts and point numbers are unsigned 16-bit and the path has
/// two steps per point, so a grid holds at most 32767 points (181 x 181).
constexpr int32_t kMaxGridPoints = 32767;

/// What the file holds: a QMZ scene (the dialogue's only kind), or a mesh
/// of the surface's faces for printers and modelling programs.
enum class SurfaceFormat { kQmz, kObj, kStl, kPly };

/// Everything that decides a scene file: what the dialogue asks for, as a
/// plain value that write_surface() and write_surface_file() turn into a file.
struct SurfacePlan {
  /// The file to write, as it will be opened (the dialogue has added ".qmz"
  /// when the name has no dot).
  char file_name[kFileNameSize] = "";
  /// The names of the two variables, replaced in the expressions as whole
  /// words, ignoring case.
  char var1[kVariableNameSize] = "x";
  char var2[kVariableNameSize] = "y";
  /// The three coordinate expressions, as check_expression() leaves them.
  char f1[kExpressionSize] = "0";
  char f2[kExpressionSize] = "0";
  char f3[kExpressionSize] = "0";
  float min1 = -3.0f;
  float max1 = 3.0f;
  float min2 = -3.0f;
  float max2 = 3.0f;
  /// Subdivisions of each range; write_surface() settles them.
  int16_t subdiv1 = 25;
  int16_t subdiv2 = 25;
  /// The colours of the rows (var2 constant) and of the columns.
  int16_t color1 = 4;
  int16_t color2 = 8;
  /// The one-line form only: a mesh instead of a scene, and, when above 0,
  /// the thickness (in the figure's units) of the solid made of it.
  SurfaceFormat format = SurfaceFormat::kQmz;
  double thickness = 0.0;
};

/// Brings the subdivision counts within 5..500 (others become 30), then, when
/// the grid would exceed kMaxGridPoints, lowers subdiv2 to the largest count
/// that fits (at least 64, since subdiv1 is at most 500).
void settle_subdivisions(int16_t& subdiv1, int16_t& subdiv2);

/// Value of the plan's f1, f2 or f3 at var1 = u, var2 = v: each variable is
/// replaced, as a whole word and ignoring case, by its value written as
/// "(%f)", and the text is evaluated. May set expr_error; changes nothing in
/// the plan. write_surface reads each expression once (expr_compile) and
/// gets the same doubles and the same expr_error at every point.
double eval_f1(const SurfacePlan& plan, float u, float v);
double eval_f2(const SurfacePlan& plan, float u, float v);
double eval_f3(const SurfacePlan& plan, float u, float v);

/// Writes the whole scene file of `plan` to `out` (file_name is not looked
/// at), for the grid of subdiv1 x subdiv2 (settled as settle_subdivisions
/// does) over [min1, max1] x [min2, max2]. Each range is walked from its
/// minimum by repeated addition of its step, exactly subdiv + 1 times, also
/// when the minimum is not below the maximum. Lines end with CR LF. A value
/// that is not a finite 32-bit float is written as 0.000. True when every
/// write succeeded.
bool write_surface(const SurfacePlan& plan, std::FILE* out);

/// The grid's points as write_surface() computes them (the same values of
/// the variables, the same expression values), row by row, x y z each, in
/// double precision; a coordinate that is not a finite 32-bit float is 0.
/// The counts are taken as given (5..500 each, no limit on the product),
/// since only a scene file counts its points in 16 bits.
void sample_surface(const SurfacePlan& plan, int32_t subdiv1, int32_t subdiv2,
                    std::vector<double>& xyz);
