// --mesh FILE: the faces found in the loaded scene (scene/faces.h) written as
// a mesh for printers and modelling programs, in the format the name's end
// says (.obj, .stl, .ply), in the file's own units.
#pragma once

#include <string>

#include "scene/mesh.h"
#include "scene/scene.h"

/// The mesh of the scene's faces: corners at the points of the scene as its
/// file gave them (undoing the load's normalisation), welded within a
/// millionth of the figure's extent, facing consistently and, where closed,
/// outward, with vertex normals.
Mesh scene_mesh(const Scene& scene);

/// Writes scene_mesh(scene) to `path` through a temporary file renamed into
/// place (a device or FIFO directly). Returns kViewerExitOk, or
/// kViewerExitNoPicture after one line on standard error ("spinvue: FILE:
/// reason") when it could not be written; no partial file is left and a file
/// of that name keeps its old contents. A scene without faces is written as
/// an empty mesh, with one line on standard error saying so.
int write_scene_mesh(const Scene& scene, const std::string& path);
