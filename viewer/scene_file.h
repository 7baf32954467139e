// How the viewer loads its scene: by name, found case-blind. The scene and
// its file format live in scene/.
#pragma once

#include <cstdint>

#include "scene/scene.h"
#include "scene/scene_reader.h"

/// Loads the scene file `name` (found case-blind) into `scene`, as
/// load_scene() of scene/ does; the name "-" reads the scene from standard
/// input. 1 on success, 0 when it was refused (the scene is then empty).
/// With `outcome`, the loader's outcome is kept there (why it refused the
/// file).
int16_t load_scene(Scene& scene, const char* name, SceneLoad* outcome = nullptr);
