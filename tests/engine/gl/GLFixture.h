// A hidden window with a real GL context (SDL's offscreen driver: EGL on Mesa's software GL, no X
// needed), a scene with the GL renderer, and helpers to build small scenes and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshDrawer.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/scene/Scene.h"

namespace mf {

// Hands the camera's image on mirrored left to right, and remembers what it was given.
class MirrorPass : public Component {
    MF_TYPE(MirrorPass)
public:
    int calls = 0;
    int sourceWidth = 0;
    RenderTexture* lastDestination = nullptr;
    void OnPostProcess(RenderTexture& source, RenderTexture& destination) override;
};

// The window for one test; nullptr with the reason in `error` when this machine has no GL.
std::unique_ptr<Window> OpenTestWindow(GLFlavor flavor, std::string& error);
std::filesystem::path ShaderFolder();

class GLTest : public ::testing::Test {
public:
    static constexpr int SIZE = 64;  // the window's and the default target's width and height

protected:
    void SetUp() override;
    void TearDown() override;

    // Renders one frame with a fixed step.
    void Frame() { scene->Frame().Run(1.0f / 60.0f); }

    // A camera at `position` looking along +z (or as `rotation` says) into `target` (nullptr: screen).
    Camera* AddCamera(Vec3 position, std::shared_ptr<RenderTexture> target, CameraClear clear = CameraClear::SolidColor,
                      Quat rotation = Quat::Identity());
    // A unit cube with its own material.
    MeshDrawer* AddCube(Vec3 position, Vec3 scale, std::shared_ptr<Material> material, int layer = 0);
    // An object showing a given mesh, turned.
    MeshDrawer* AddMesh(std::shared_ptr<Mesh> mesh, Vec3 position, Quat rotation, Vec3 scale,
                        std::shared_ptr<Material> material);
    // A flat quad standing upright at `position`, facing the -z side (where the cameras stand).
    MeshDrawer* AddPanel(Vec3 position, Vec3 scale, std::shared_ptr<Material> material, int layer = 0);
    static std::shared_ptr<Material> MakeMaterial(const std::string& shader, Rgba color);
    static std::shared_ptr<RenderTexture> Target(int size = SIZE) {
        return std::make_shared<RenderTexture>(size, size, true);
    }

    std::unique_ptr<Window> window;
    std::unique_ptr<Scene> scene;
    GLRenderer* renderer = nullptr;
};

// Colours match within a couple of 8-bit steps.
::testing::AssertionResult Near(Rgba actual, Rgba expected, float tolerance = 2.5f / 255.0f);
// The same for red, green and blue only: what blending leaves in a target's alpha is not a picture.
::testing::AssertionResult NearRgb(Rgba actual, Rgba expected, float tolerance = 2.5f / 255.0f);

}  // namespace mf
