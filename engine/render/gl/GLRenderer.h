// The OpenGL renderer: a scene system that draws every frame in its Render phase, and the graphics
// device behind Graphics::Blit. Needs a current OpenGL 3.3 core or OpenGL ES 3.0 context for its
// whole life (engine/platform's Window, or a test's hidden window); while it lives it is the
// installed Graphics device and render-texture read-back.
//
// One frame: every active, enabled camera in ascending `Depth` (ties in hierarchy order) draws the
// renderers whose object layer is in its culling mask (bit n = layer n) and whose bounds meet its
// view: opaque materials first (by renderOrder, then shader), then transparent ones blended, back to
// front. Opaque renderers whose shader has an instanced variant are drawn instanced, even one alone;
// those that share a mesh and a material (or materials that differ only in _Color) go in one call. A camera clears its
// target as its clear mode says, so one that never clears accumulates. A camera whose object carries post-process
// components draws into a temporary source first (holding the target's old image when the camera does not clear), then
// each component's OnPostProcess passes it on, the last into the camera's target or the screen. After the cameras the
// UI quads are drawn.
//
// Lighting: the brightest enabled directional light is the sun (with its ambient colour); without one
// lit materials show their plain colour. Up to MAX_EXTRA_LIGHTS point and spot lights that give light
// add to it; what none of them reaches draws with its shader's variant without effect lights.
//
// The camera and the lights reach the shaders in a uniform block (CameraBlock, see ShaderLibrary),
// written once per camera pass into that pass's slot of one buffer and bound for the whole pass;
// copies through materials read a slot with the identity camera, the UI one with its pixel camera.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Graphics.h"
#include "engine/render/Texture.h"
#include "engine/render/UIDrawList.h"
#include "engine/render/gl/GpuResources.h"
#include "engine/render/gl/ShaderLibrary.h"
#include "engine/scene/Scene.h"

namespace mf {

class Camera;
class Light;
class Material;
class Mesh;
class MeshDrawer;

struct RenderStats {
    int DrawCalls = 0;
    long long Triangles = 0;
};

class GLRenderer : public SceneSystem, public GraphicsDevice, public RenderTextureReadBack {
public:
    static constexpr int MAX_EXTRA_LIGHTS = 4;

    GLRenderer(Scene& scene, const std::filesystem::path& shaderFolder);
    ~GLRenderer() override;
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    void Render() override;
    void EndFrame() override;
    // Before the first frame: builds every shader the scene's materials use (with its instanced
    // variant), the copy and UI programs, uploads every mesh and texture of the scene, inactive
    // objects included, and draws each once in the states a frame draws it in, so that neither this
    // renderer nor the GL driver compiles, uploads or allocates when an object first comes into view.
    void WarmUp();

    // A copy through the material's pass (_Pass = pass, -1 meaning 0) or, without a material, a plain
    // copy sampling the source at (uv x scale + offset). The material's "_MainTex" is the source.
    void Blit(Texture& source, RenderTexture& destination, Material* material, int pass, Vec2 scale,
              Vec2 offset) override;
    void ReadBack(const RenderTexture& texture, std::vector<Rgba>& pixels) override;

    // The UI quads painted over the cameras' images each frame (nullptr: none). The list must be
    // up to date when Render runs, so its builder's system goes before this one.
    void SetUIDrawList(const UIDrawList* list) { _ui = list; }

    // What the screen shows now (before the swap), bottom row first, as a new texture.
    std::shared_ptr<ImageTexture> ReadScreen() const;
    // Draw calls and triangles of the last whole frame (blits included).
    const RenderStats& LastFrame() const { return _lastFrame; }
    // The stand-in for the screen that post-processes receive as their destination. It can be drawn
    // into and sampled (sampling copies the screen first).
    RenderTexture& ScreenTarget();

    GpuResources& Resources() { return _resources; }

private:
    struct RendererEntry {
        const Mesh* DrawnMesh = nullptr;
        const Material* DrawnMaterial = nullptr;
        const ShaderProgram* Program = nullptr;
        const Mat4* Model = nullptr;
        Box3 Bounds;
        uint32_t LayerBit = 0;
        // Renderers whose materials differ in nothing but _Color draw together, one colour a copy:
        // this is what they batch on (the material itself, or null for such colour-only materials).
        const Material* Batch = nullptr;
        Rgba Color = Rgba::White();
    };
    struct DrawItem {
        const RendererEntry* Entry = nullptr;
        float Distance = 0;
    };
    struct ViewState {
        Mat4 ViewProjection;
        Vec3 Position;
    };
    struct Lighting {
        Vec3 Direction{0, 1, 0};
        Vec3 Color;
        Vec3 Ambient{1, 1, 1};
        int Count = 0;
        float Position[MAX_EXTRA_LIGHTS * 4] = {};
        float Colors[MAX_EXTRA_LIGHTS * 4] = {};
        float Spot[MAX_EXTRA_LIGHTS * 4] = {};
    };

    void Collect(const SceneObject& object);
    // Every mesh renderer and camera under `object`, active or not.
    static void CollectAll(const SceneObject& object, std::vector<MeshDrawer*>& renderers,
                           std::vector<Camera*>& cameras);
    // One draw of the mesh (or, when it is empty or nullptr, a triangle) in the material into the bound
    // target, the way a frame draws it: instanced when the material is opaque and its shader has the
    // variant, else alone.
    void WarmDraw(const Mesh* mesh, const Material& material);
    void WarmDraw(const Mesh* mesh, const Material& material, const ShaderProgram& program);
    // The parts of WarmUp: the kinds of target the cameras draw into, with the layers drawn there,
    // and one draw for each way of drawing the scene's meshes (their meshes go up on the way).
    struct WarmTarget {
        unsigned Framebuffer;
        bool Depth;
        uint32_t Layers;
    };
    struct WarmDrawItem {
        const Mesh* DrawnMesh;
        const Material* DrawnMaterial;
        uint32_t LayerBit;
    };
    std::vector<WarmTarget> WarmTargets(const std::vector<Camera*>& cameras);
    std::vector<WarmDrawItem> WarmDrawItems(const std::vector<MeshDrawer*>& renderers);
    void AddRenderer(MeshDrawer& renderer);
    void PrepareLighting();
    // Whether a lit point or spot light of this frame reaches into the box.
    bool ReachedByEffectLight(const Box3& bounds) const;
    void RenderCamera(Camera& camera);
    void DrawCamera(const Camera& camera, int width, int height, bool depth);
    // Opaque lists draw runs of one mesh and material instanced; transparent ones draw each in order.
    void DrawItems(const std::vector<DrawItem>& items, const ViewState& view, bool instancing);
    // Items first .. last - 1 (one mesh, one material) in one instanced call.
    void DrawInstanced(const std::vector<DrawItem>& items, size_t first, size_t last, const ShaderProgram& program,
                       const ViewState& view);
    void RunPostProcesses(RenderTexture& source, RenderTexture& destination);
    RenderTexture& CameraSource(int width, int height);
    void DrawUI();

    unsigned FramebufferOf(const RenderTexture& texture);
    unsigned SampleTexture(const Texture& texture);
    void CopyFramebuffer(unsigned from, unsigned to, int width, int height);
    void UseProgram(const ShaderProgram& program);
    void SetBuiltins(const ShaderProgram& program, const Mat4& model, const ViewState& view, int pass);
    void ApplyMaterial(const ShaderProgram& program, const Material* material, const Texture* mainTexture, Vec2 scale,
                       Vec2 offset);
    void CountDraw(long long triangles);
    // Camera blocks: slot 0 serves copies (identity camera), slot 1 the UI, 2.. the camera passes
    // of this frame in order. Writing fills the slot from `view` and the frame's lighting.
    void WriteCameraBlock(int slot, const ViewState& view);
    void BindCameraBlock(int slot);
    // Room for `slots` slots; growing starts a new store (draws already issued keep the old one).
    void ReserveCameraBlocks(int slots);

    Scene& _scene;
    ShaderLibrary _shaders;
    GpuResources _resources;
    const ShaderProgram* _copyProgram = nullptr;
    unsigned _boundProgram = 0;
    unsigned _white = 0;
    unsigned _blitVertexArray = 0;
    unsigned _blitVertexBuffer = 0;
    unsigned _uiVertexArray = 0;
    unsigned _uiVertexBuffer = 0;
    size_t _uiBufferBytes = 0;
    const UIDrawList* _ui = nullptr;
    std::shared_ptr<RenderTexture> _screen;
    std::shared_ptr<RenderTexture> _screenCopy;
    std::vector<std::shared_ptr<RenderTexture>> _cameraSources;

    std::vector<Camera*> _cameras;
    std::vector<Light*> _lights;
    std::vector<RendererEntry> _renderers;
    // Per-copy transforms of instanced draws: written at a growing offset during a frame, orphaned at
    // its start.
    unsigned _instanceBuffer = 0;
    size_t _instanceCapacity = 0;
    size_t _instanceOffset = 0;
    std::vector<float> _instanceStaging;
    std::vector<DrawItem> _opaque;
    std::vector<DrawItem> _transparent;
    std::vector<Component*> _postProcess;
    std::vector<GpuVertex> _uiVertices;
    Lighting _lighting;
    unsigned _cameraBlockBuffer = 0;
    size_t _cameraBlockStride = 0;  // sizeof(CameraBlockData) rounded up to the offset alignment
    int _cameraBlockSlots = 0;
    int _nextCameraBlock = 2;
    CameraBlockData _cameraBlock{};

    long long _drawCalls = 0;
    long long _triangles = 0;
    long long _drawCallsAtFrameEnd = 0;
    long long _trianglesAtFrameEnd = 0;
    RenderStats _lastFrame;
    long long _frames = 0;
};

}  // namespace mf
