// The debug renderable: Bullet's own drawing of shapes and contacts caught as lines and points,
// and each joint's axes at its two anchors.
#include "physics/sdk/sdk_local.h"

namespace {

// Gathers a scene's debug drawing into two arrays and hands them out as one renderable. A request
// empties the arrays, lends Bullet a temporary drawer that turns its callbacks into coloured lines
// and points, then adds the joint axes directly. The arrays and the returned struct belong to the
// scene, so what a caller holds is good only until the next request. A scale of zero or less
// leaves everything empty; otherwise it sets the length of contact normals and axes.
uint32_t SdkColour(const btVector3& c) {
  // Clamps to 0..1 and rounds by adding a half: (1, 0.5, 0) gives 255, 128 and 0, packed as
  // 0xFF8000.
  auto byte = [](float v) { return uint32_t(btMax(0.0f, btMin(1.0f, v)) * 255.0f + 0.5f); };
  return byte(c.x()) << 16 | byte(c.y()) << 8 | byte(c.z());
}

class SdkDebugCatch : public btIDebugDraw {
 public:
  SdkDebugCatch(SdkScene* scene, int mode, float scale) : scene_(scene), mode_(mode), scale_(scale) {}
  void drawLine(const btVector3& from, const btVector3& to, const btVector3& colour) override {
    scene_->debugLines.push_back(SdkDebugLine{SdkOf(from), SdkOf(to), SdkColour(colour)});
  }
  void drawContactPoint(const btVector3& p, const btVector3& normal, btScalar, int,
                        const btVector3& colour) override {
    scene_->debugPoints.push_back(SdkDebugPoint{SdkOf(p), SdkColour(colour)});
    drawLine(p, p + normal * scale_, colour);
  }
  void reportErrorWarning(const char*) override {}
  void draw3dText(const btVector3&, const char*) override {}
  void setDebugMode(int mode) override { mode_ = mode; }
  int getDebugMode() const override { return mode_; }

 private:
  SdkScene* scene_;
  int mode_;
  float scale_;
};

void SdkDrawAxes(SdkScene* scene, const btTransform& at, float scale) {
  static const uint32_t kAxisColour[3] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (int i = 0; i < 3; i++) {
    // Column i of the basis is the frame's own axis i expressed in world space.
    btVector3 axis = at.getBasis().getColumn(i) * scale;
    scene->debugLines.push_back(
        SdkDebugLine{SdkOf(at.getOrigin()), SdkOf(at.getOrigin() + axis), kAxisColour[i]});
  }
}

void SdkDrawJoints(SdkScene* scene, float scale) {
  for (int i = 0; i < scene->joints.size(); i++) {
    const SdkJoint* j = scene->joints[i];
    if (!(j->flags & SDK_JF_VISUALIZATION)) continue;
    for (int k = 0; k < 2; k++) {
      btTransform body = j->actors[k]->body->getWorldTransform();
      // The pivot is in the body's frame, so the whole transform takes it to the world, while the
      // axes show the body's rotation.
      SdkDrawAxes(scene, btTransform(body.getBasis(), body * j->pivot[k]), scale);
    }
  }
}

}  // namespace

const SdkDebugRenderable* SdkSceneDebugRenderable(SdkScene* scene) {
  if (!scene) return nullptr;
  scene->debugPoints.resize(0);
  scene->debugLines.resize(0);
  const float* p = scene->sdk->params;
  float scale = p[SDK_PARAM_VISUALIZATION_SCALE];
  if (scale > 0) {
    int mode = (p[SDK_PARAM_VISUALIZE_SHAPES] != 0 ? btIDebugDraw::DBG_DrawWireframe : 0) |
               (p[SDK_PARAM_VISUALIZE_CONTACTS] != 0 ? btIDebugDraw::DBG_DrawContactPoints : 0);
    if (mode) {
      SdkDebugCatch draw(scene, mode, scale);
      scene->world->setDebugDrawer(&draw);
      scene->world->debugDrawWorld();
      // The drawer lives in this block, so the world must let go of it before the block ends.
      scene->world->setDebugDrawer(nullptr);
    }
    if (p[SDK_PARAM_VISUALIZE_JOINTS] != 0) SdkDrawJoints(scene, scale);
  }
  SdkDebugRenderable& d = scene->debug;
  // Pointers are taken after all drawing, since a push_back can move the storage. An empty array
  // gives null, as it has no element 0.
  d.points = scene->debugPoints.size() ? &scene->debugPoints[0] : nullptr;
  d.pointCount = uint32_t(scene->debugPoints.size());
  d.lines = scene->debugLines.size() ? &scene->debugLines[0] : nullptr;
  d.lineCount = uint32_t(scene->debugLines.size());
  d.triangles = nullptr;
  d.triangleCount = 0;
  return &d;
}
