// A camera: perspective projection looking along its object's +z, a culling mask of layers, a clear
// mode and an optional target texture. Screen points are pixels from the bottom-left of the target
// (or the screen), with z the distance in front of the camera.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace mf {

enum class CameraClear { SolidColor, DepthOnly, Nothing };

// A camera's world-to-screen mapping with its matrices worked out once, for code that projects many
// points in one frame (the camera's own WorldToScreen builds them on every call).
struct ScreenProjection {
    Mat4 View;
    Mat4 Projection;
    float Width = 0, Height = 0;  // pixels

    // As Camera::WorldToScreen.
    Vec3 Project(Vec3 world) const;
};

class Camera : public Component {
    MF_TYPE(Camera)
public:
    float FieldOfView = 60;  // vertical, degrees
    float NearClip = 0.3f;
    float FarClip = 1000;
    int CullingMask = -1;  // bit n set: layer n is drawn
    CameraClear ClearMode = CameraClear::SolidColor;
    Rgba BackgroundColor{0.45f, 0.7f, 0.95f, 1};
    std::shared_ptr<RenderTexture> TargetTexture;
    float Depth = 0;      // cameras draw in ascending depth
    bool IsMain = false;  // the designated main camera
    // Draws after the UI, over it: collectables flying into the HUD's counters pass in front of them.
    bool OverUI = false;

    // The first active, enabled camera marked as main, or nullptr.
    static Camera* Main();

    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;

    // The mapping as the camera stands now; it goes stale when the camera moves or its target resizes.
    ScreenProjection Projection() const;
    Vec3 WorldToScreen(Vec3 world) const;
    Vec3 ScreenToWorld(Vec3 screen) const;
    Ray ScreenRay(Vec2 screen) const;

    // The clear mode as scene data: "color", "depth" or "nothing".
    std::string Clear = "color";
    void OnCreate() override;
    // The main camera is where the game is heard from: it names its object the scene's listener.
    void OnEnable() override;
    void OnStart() override;
    void OnDisable() override;
};

}  // namespace mf
