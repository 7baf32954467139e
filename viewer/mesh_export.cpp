/*
 * Builds a mesh from the loaded scene's faces and writes it to a file. scene_mesh maps the scene's
 * points back to file coordinates and renumbers face corners from zero. It then welds, orients and
 * adds normals through the mesh library. write_scene_mesh builds that mesh and hands a writer to
 * write_file_safely, turning any failure into one line on standard error and an exit status.
 */
#include "viewer/mesh_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "os/atomic_file.h"
#include "scene/faces.h"
#include "scene/mesh_writer.h"
#include "viewer/viewer.h"

Mesh scene_mesh(const Scene& scene) {
  std::vector<MeshPoint> points(scene.point_count);
  // Scene points are numbered from 1, so point i lands in slot i - 1 and the loop runs to
  // point_count inclusive.
  for (uint32_t i = 1; i <= scene.point_count; ++i) {
    const ScenePoint& p = scene.points[i];
    // Scaling by file_scale and then adding file_centre gives back file coordinates: for example,
    // 0.5 with scale 2 and centre 1 becomes 2.
    points[i - 1] = MeshPoint{p.x * scene.file_scale + scene.file_centre[0],
                              p.y * scene.file_scale + scene.file_centre[1],
                              p.z * scene.file_scale + scene.file_centre[2]};
  }
  std::vector<MeshFace> faces;
  for (const SceneFace& found : find_faces(scene)) {
    MeshFace face;
    face.count = found.is_quad() ? 4 : 3;
    // Corners carry the scene's 1-based point numbers, so subtracting one makes them index the
    // points vector.
    for (uint8_t k = 0; k < face.count; ++k) face.v[k] = found.corner[k] - 1u;
    faces.push_back(face);
  }
  Mesh mesh = build_mesh(points, {}, faces, mesh_weld_tolerance(points));
  orient_mesh(mesh, false);
  set_vertex_normals(mesh);
  return mesh;
}

int write_scene_mesh(const Scene& scene, const std::string& path) {
  MeshFormat format = MeshFormat::kObj;
  mesh_format_of_name(path.c_str(), format);  // the option parser checked the name
  const Mesh mesh = scene_mesh(scene);
  // Through a temporary file, as every export: never half-written.
  const platform::SafeWrite done = platform::write_file_safely(
      path, [&](std::FILE* file) { return write_mesh(file, mesh, format); });
  if (!done) {
    // A refusal carries its own text; otherwise the error number's message is used, with EIO when
    // no number was recorded.
    const std::string reason = done.outcome == platform::SafeWrite::Outcome::kRefused
                                   ? done.refusal
                                   : std::string(std::strerror(done.error != 0 ? done.error : EIO));
    std::fprintf(stderr, "spinvue: %s: %s\n", path.c_str(), reason.c_str());
    return kViewerExitNoPicture;
  }
  // An empty mesh is still written and still counts as success; only a warning follows.
  if (mesh.faces.empty()) {
    std::fprintf(
        stderr, "spinvue: %s: the scene has no faces (its lines enclose none): the mesh is empty\n",
        path.c_str());
  }
  return kViewerExitOk;
}
