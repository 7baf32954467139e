/*
 * Empties a scene, freeing each table and zeroing its count.
 */
#include "scene/scene.h"

void Scene::release() {
  points.reset();
  point_count = 0;
  path.reset();
  path_count = 0;
}
