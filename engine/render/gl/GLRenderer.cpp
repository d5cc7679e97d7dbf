/*
 * Draws the scene with OpenGL. Render walks the object tree into lists of renderers, cameras and
 * lights that live for one frame, works out the lighting, then lets each camera cull, sort and
 * draw from those lists, with the UI painted between the ordinary cameras and those above it.
 * Camera data and instance transforms go into two shared buffers that are emptied at the start of
 * a frame and filled by moving offsets, so a later draw does not overwrite what an earlier one
 * reads. Blit serves copies and post-processes, and EndFrame closes the statistics. WarmUp sends
 * the same kinds of draws through the same code ahead of play.
 */
#include "engine/render/gl/GLRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/GLApi.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshDrawer.h"
#include "engine/scene/SceneObject.h"

namespace mf {

namespace {

// A plain copy: what Graphics::Blit does without a material.
constexpr std::string_view COPY_FRAGMENT = R"(
uniform sampler2D _MainTex;
in vec2 vUV;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, vUV); }
)";

// Where the warm-up draws land: beyond every target's edge.
constexpr int WARM_UP_VIEWPORT = 8192;

// Camera block slots set aside at first: copies, the UI and a few camera passes.
constexpr int FIRST_CAMERA_BLOCK_SLOTS = 8;
// Slot numbers in the camera block buffer: copies and the UI have fixed ones, and camera passes
// take the numbers from 2 upwards in drawing order.
constexpr int COPY_CAMERA_BLOCK = 0;
constexpr int UI_CAMERA_BLOCK = 1;
constexpr int FIRST_PASS_CAMERA_BLOCK = 2;

// How often the GPU objects of destroyed meshes and textures are freed, in frames.
constexpr long long GARBAGE_INTERVAL = 120;

// The six clip planes of a view-projection matrix, with their insides on the positive side. They
// are not normalised, which is enough here because Intersects only looks at the sign of a sum in
// which both terms scale alike.
struct Frustum {
    Vec4 Planes[6];

    explicit Frustum(const Mat4& vp) {
        auto row = [&](int r) { return Vec4{vp.At(r, 0), vp.At(r, 1), vp.At(r, 2), vp.At(r, 3)}; };
        auto add = [](Vec4 a, Vec4 b, float s) {
            return Vec4{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w};
        };
        // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Written as
        // w + x >= 0 and w - x >= 0, each condition is a plane made of matrix row 3 plus or minus
        // the axis row.
        const Vec4 w = row(3);
        for (int axis = 0; axis < 3; ++axis) {
            Planes[axis * 2] = add(w, row(axis), 1);
            Planes[axis * 2 + 1] = add(w, row(axis), -1);
        }
    }

    bool Intersects(const Box3& b) const {
        for (const Vec4& p : Planes) {
            // `s` is the plane's value at the box centre and `r` the most a corner can add to it.
            // If even the best corner is negative, the whole box lies outside. A box outside the
            // frustum but not fully behind one plane still passes, so the test may keep too much
            // but does not drop a visible box.
            const float s = p.x * b.Center.x + p.y * b.Center.y + p.z * b.Center.z + p.w;
            const float r = b.Extents.x * std::fabs(p.x) + b.Extents.y * std::fabs(p.y) + b.Extents.z * std::fabs(p.z);
            if (s + r < 0) return false;
        }
        return true;
    }
};

// The inverse transpose of the upper 3 x 3 of `m`, column-major: keeps normals perpendicular under
// non-uniform scale.
void NormalMatrix(const Mat4& m, float out[9]) {
    const Vec3 c0{m.At(0, 0), m.At(1, 0), m.At(2, 0)};
    const Vec3 c1{m.At(0, 1), m.At(1, 1), m.At(2, 1)};
    const Vec3 c2{m.At(0, 2), m.At(1, 2), m.At(2, 2)};
    // The cross products of the columns, divided by the determinant, are the columns of the
    // inverse transpose. For a scale of (2, 1, 1) the determinant is 2 and the results are (0.5,
    // 0, 0), (0, 1, 0) and (0, 0, 1), so normals shrink along the stretched axis.
    const Vec3 k0 = Cross(c1, c2), k1 = Cross(c2, c0), k2 = Cross(c0, c1);
    const float det = Dot(c0, k0);
    // A matrix flattened to nothing on an axis has no inverse; the result is then all zeros
    // instead of infinities.
    const float inv = std::fabs(det) > 1e-12f ? 1.0f / det : 0.0f;
    const Vec3 cols[3] = {k0 * inv, k1 * inv, k2 * inv};
    for (int c = 0; c < 3; ++c) {
        out[c * 3] = cols[c].x;
        out[c * 3 + 1] = cols[c].y;
        out[c * 3 + 2] = cols[c].z;
    }
}

// Judged by the strongest channel, so a pure red light of intensity 1 counts as much as a white
// one of intensity 1.
float Brightness(const Light& l) { return l.Intensity * std::max({l.Color.r, l.Color.g, l.Color.b}); }

bool GivesLight(const Light& l) { return l.Intensity != 0 && (l.Color.r != 0 || l.Color.g != 0 || l.Color.b != 0); }

// A linear search by name that returns the first match, or null. The pointer goes into the list
// itself, so it lasts only until that list changes.
template <class Property>
const Property* Find(const std::vector<Property>& list, const std::string& name) {
    for (const Property& p : list)
        if (p.Name == name) return &p;
    return nullptr;
}

// Fills the vertex format meshes use, with z at 0 and the normal facing +z, so that the UI and the
// copy triangle can share the mesh vertex layout.
void SetVertex(GpuVertex& v, float x, float y, float u, float t, Rgba c) {
    auto byte = [](float f) { return static_cast<uint8_t>(Clamp01(f) * 255.0f + 0.5f); };
    v = {{x, y, 0}, {0, 0, 1}, {u, t}, {byte(c.r), byte(c.g), byte(c.b), byte(c.a)}};
}

// Unbinds the array afterwards, so that later buffer or attribute calls do not change its recorded
// state by accident.
void SetUpVertexArray(unsigned vertexArray, unsigned vertexBuffer) {
    BindVertexLayout(vertexArray, vertexBuffer);
    glBindVertexArray(0);
}

}  // namespace

// Needs a current GL context, since it creates GL objects at once. The device and the read-back
// are registered last, when everything a Blit or a ReadBack call would use exists.
GLRenderer::GLRenderer(Scene& scene, const std::filesystem::path& shaderFolder)
    : _scene(scene), _shaders(shaderFolder, GLIsDesktop() ? GLSLDialect::Core330 : GLSLDialect::ES300) {
    _copyProgram = &_shaders.GetBuiltin("<copy>", ShaderLibrary::BlitVertexSource(), COPY_FRAGMENT);

    // One white pixel for texture inputs that have no texture: multiplying by it changes nothing.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // GL's default minifying filter expects mipmaps. Without this the single-level texture would
    // be incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // One triangle that covers the whole target: clip-space positions, uv 0..1 over the target.
    GpuVertex triangle[3];
    // The corner at x = 3 carries u = 2, so u is exactly 1 at the right edge, x = 1; v does the
    // same upwards. What sticks out is clipped, and there is no diagonal seam as there would be
    // with two triangles.
    SetVertex(triangle[0], -1, -1, 0, 0, Rgba::White());
    SetVertex(triangle[1], 3, -1, 2, 0, Rgba::White());
    SetVertex(triangle[2], -1, 3, 0, 2, Rgba::White());
    glGenVertexArrays(1, &_blitVertexArray);
    glGenBuffers(1, &_blitVertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, _blitVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    SetUpVertexArray(_blitVertexArray, _blitVertexBuffer);

    glGenVertexArrays(1, &_uiVertexArray);
    glGenBuffers(1, &_uiVertexBuffer);
    SetUpVertexArray(_uiVertexArray, _uiVertexBuffer);
    glGenBuffers(1, &_instanceBuffer);

    GLint alignment = 1;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    const size_t align = static_cast<size_t>(std::max(alignment, 1));
    // Rounds the block size up to the driver's offset alignment, because glBindBufferRange refuses
    // other offsets. With an alignment of 256, a block of 300 bytes would take 512. This has to be
    // known before the first slots are reserved.
    _cameraBlockStride = (sizeof(CameraBlockData) + align - 1) / align * align;
    glGenBuffers(1, &_cameraBlockBuffer);
    ReserveCameraBlocks(FIRST_CAMERA_BLOCK_SLOTS);

    Graphics::SetDevice(this);
    RenderTexture::SetReadBack(this);
}

GLRenderer::~GLRenderer() {
    // Another device may have been installed since, and that one is left in place.
    if (Graphics::Device() == this) Graphics::SetDevice(nullptr);
    RenderTexture::SetReadBack(nullptr);
    glDeleteTextures(1, &_white);
    glDeleteVertexArrays(1, &_blitVertexArray);
    glDeleteBuffers(1, &_blitVertexBuffer);
    glDeleteVertexArrays(1, &_uiVertexArray);
    glDeleteBuffers(1, &_uiVertexBuffer);
    glDeleteBuffers(1, &_instanceBuffer);
    glDeleteBuffers(1, &_cameraBlockBuffer);
}

// The screen has no texture of its own, so this render texture stands for it wherever a
// RenderTexture is asked for. FramebufferOf recognises it by address and answers 0. A change of
// window size replaces the object, so do not keep the reference from one frame to the next.
RenderTexture& GLRenderer::ScreenTarget() {
    if (!_screen || _screen->Width() != _scene.Screen().Width || _screen->Height() != _scene.Screen().Height) {
        _screen = std::make_shared<RenderTexture>(_scene.Screen().Width, _scene.Screen().Height, true);
        _screen->Name = "Screen";
    }
    return *_screen;
}

unsigned GLRenderer::FramebufferOf(const RenderTexture& texture) {
    return &texture == _screen.get() ? 0 : _resources.FramebufferFor(texture);
}

// Gives the GL texture to sample for any texture. The window's framebuffer cannot be sampled, so
// for the screen its present picture is first copied into `_screenCopy`, which is made again when
// the size differs.
unsigned GLRenderer::SampleTexture(const Texture& texture) {
    if (&texture != _screen.get()) return _resources.TextureFor(texture);
    if (!_screenCopy || _screenCopy->Width() != texture.Width() || _screenCopy->Height() != texture.Height())
        _screenCopy = std::make_shared<RenderTexture>(texture.Width(), texture.Height());
    CopyFramebuffer(0, _resources.FramebufferFor(*_screenCopy), texture.Width(), texture.Height());
    _resources.DrawnInto(*_screenCopy);
    return _resources.TextureFor(*_screenCopy);
}

void GLRenderer::CopyFramebuffer(unsigned from, unsigned to, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    // Copies colour only, without scaling, so both framebuffers must cover width x height. Depth
    // stays behind.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The target stays bound for both reading and drawing. A caller that wants to draw elsewhere
    // binds its own framebuffer afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, to);
    // Counted as a draw call of no triangles.
    CountDraw(0);
}

void GLRenderer::UseProgram(const ShaderProgram& program) {
    // Skips switching to the program already in use. The remembered id stays true only while
    // program changes go through this method.
    if (program.Id == _boundProgram) return;
    glUseProgram(program.Id);
    _boundProgram = program.Id;
}

void GLRenderer::CountDraw(long long triangles) {
    ++_drawCalls;
    _triangles += triangles;
}

// Builds the frame's lists anew, so objects added, removed or switched off since the last frame
// need no notice. The lists hold raw pointers into the scene, which must not change until the
// drawing is done.
void GLRenderer::Render() {
    _cameras.clear();
    _lights.clear();
    _renderers.clear();
    for (int i = 0; i < _scene.RootCount(); ++i) Collect(*_scene.Root(i));
    // Needs the collected lights, and must precede the loop below, which tests bounds against the
    // chosen lamps.
    PrepareLighting();
    for (RendererEntry& e : _renderers)
        if (!ReachedByEffectLight(e.Bounds)) e.Program = &_shaders.WithoutEffectLights(*e.Program);
    // Ascending depth; cameras of equal depth keep their hierarchy order.
    for (size_t i = 1; i < _cameras.size(); ++i)
        for (size_t j = i; j > 0 && _cameras[j - 1]->Depth > _cameras[j]->Depth; --j)
            std::swap(_cameras[j - 1], _cameras[j]);

    ScreenTarget();
    // A fresh store for this frame's camera blocks and instance transforms, so the GPU may still read
    // last frame's.
    glBindBuffer(GL_UNIFORM_BUFFER, _cameraBlockBuffer);
    // Passing no data gives the buffer a new, empty store, so the slots written last frame are
    // gone, the one for copies included.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(_cameraBlockStride * _cameraBlockSlots), nullptr,
                 GL_STREAM_DRAW);
    // Room for all passes at once: growing in the middle of the frame would replace the store
    // again. Three cameras need 3 + 2 = 5 slots.
    ReserveCameraBlocks(static_cast<int>(_cameras.size()) + FIRST_PASS_CAMERA_BLOCK);
    // Written after the lighting is known, so shaders used in copies see this frame's lights and
    // time.
    WriteCameraBlock(COPY_CAMERA_BLOCK, {Mat4(), {}});
    _nextCameraBlock = FIRST_PASS_CAMERA_BLOCK;
    _instanceOffset = 0;
    if (_instanceCapacity > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, _scene.Screen().Width, _scene.Screen().Height);
    // glClear obeys the depth mask: if it had been left off, the depth would not be cleared.
    glDepthMask(GL_TRUE);
    // The screen starts black, unless the first camera that draws on it clears it anyway: a clear of
    // the whole screen is not free on a software rasteriser. Cameras over the UI draw after it.
    const auto onScreen =
        std::find_if(_cameras.begin(), _cameras.end(), [](const Camera* c) { return !c->TargetTexture && !c->OverUI; });
    // A first camera that clears only depth, or nothing, would otherwise show the last frame
    // through its gaps.
    if (onScreen == _cameras.end() || (*onScreen)->ClearMode != CameraClear::SolidColor) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (Camera* camera : _cameras)
        if (!camera->OverUI) RenderCamera(*camera);
    DrawUI();
    // A camera over the UI has nothing to draw most frames (no star is flying): then it costs no
    // clear either. It shows what moves in play, so while game time stands still (a menu or an ad is
    // up over the HUD) it rests: nothing hangs over them.
    for (Camera* camera : _cameras) {
        // These cameras come after the UI in the same depth order as the others. One whose layers
        // match no collected renderer is skipped before it can cost a clear or a camera block.
        if (!camera->OverUI || _scene.GetTime().Scale <= 0) continue;
        const auto mask = static_cast<uint32_t>(camera->CullingMask);
        if (std::any_of(_renderers.begin(), _renderers.end(),
                        [&](const RendererEntry& e) { return mask & e.LayerBit; }))
            RenderCamera(*camera);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLRenderer::EndFrame() {
    // The counters run on without a reset, and a frame is the difference from the previous call.
    // Blits made outside Render between two calls are therefore counted too.
    _lastFrame.DrawCalls = static_cast<int>(_drawCalls - _drawCallsAtFrameEnd);
    _lastFrame.Triangles = _triangles - _trianglesAtFrameEnd;
    _drawCallsAtFrameEnd = _drawCalls;
    _trianglesAtFrameEnd = _triangles;
    // With the counter raised first, garbage is collected on frames 120, 240 and so on, never on
    // the first.
    if (++_frames % GARBAGE_INTERVAL == 0) _resources.CollectGarbage();
}

// An inactive object hides its whole subtree, whereas a disabled component hides only itself and
// the children are still visited. Parents come before children and siblings stay in order, which
// settles ties between cameras of equal depth and decides which lamps get a place.
void GLRenderer::Collect(const SceneObject& object) {
    if (!object.ActiveInHierarchy()) return;
    for (int i = 0; i < object.ComponentCount(); ++i) {
        Component* c = object.ComponentAt(i);
        if (!c->Enabled()) continue;
        if (auto* renderer = dynamic_cast<MeshDrawer*>(c))
            AddRenderer(*renderer);
        else if (auto* camera = dynamic_cast<Camera*>(c))
            _cameras.push_back(camera);
        else if (auto* light = dynamic_cast<Light*>(c))
            _lights.push_back(light);
    }
    for (int i = 0; i < object.ChildCount(); ++i) Collect(*object.Child(i));
}

void GLRenderer::AddRenderer(MeshDrawer& renderer) {
    const Material* material = renderer.SharedMaterial().get();
    const auto* filter = renderer.GetObject().FindComponent<MeshFilter>();
    // Without a material or a mesh there is nothing to draw, so such a renderer makes no entry.
    if (!material || !filter || !filter->Geometry) return;
    // A mesh goes up when its renderer is first seen active (a copy made or an object switched on, in
    // a frame that does such things anyway), not when it first comes into view in the middle of play;
    // so does an empty one (the particles of a star just released), not when its first particle shows.
    if (!_resources.HasMesh(*filter->Geometry)) _resources.MeshFor(*filter->Geometry);
    if (filter->Geometry->Vertices().empty()) return;
    RendererEntry e;
    e.DrawnMesh = filter->Geometry.get();
    e.DrawnMaterial = material;
    e.Program = &_shaders.Get(material->Shader);
    // The address of the matrix, not a copy; it is read when the item is drawn, later in the
    // frame.
    e.Model = &renderer.GetTransform().LocalToWorld();
    e.Bounds = renderer.WorldBounds();
    // Turns the layer number into one bit to test against a camera's mask: layer 5 gives 32. The
    // `& 31` keeps the shift within 32 bits.
    e.LayerBit = 1u << (static_cast<unsigned>(renderer.GetObject().Layer()) & 31u);
    const bool colorOnly =
        material->Textures().empty() && material->Vectors().empty() && material->Floats().empty() &&
        (material->Colors().empty() || (material->Colors().size() == 1 && material->Colors()[0].Name == "_Color"));
    // When a material holds nothing but its colour, the colour travels with each copy, so a red
    // and a blue material of that kind can share one instanced draw; null marks them as
    // interchangeable. Any other material batches only with itself, because its textures and
    // values are set once for the whole draw.
    e.Batch = colorOnly ? nullptr : material;
    e.Color = material->Colors().empty() ? Rgba::White() : material->Colors()[0].Value;
    // A material with more properties may keep another colour first in its list, so "_Color" is
    // looked up by name.
    if (!colorOnly && material->HasProperty("_Color")) e.Color = material->GetColor("_Color");
    _renderers.push_back(e);
}

// Splits the lights into one sun and a fixed number of effect lights, packed as four floats per
// lamp for the shaders.
void GLRenderer::PrepareLighting() {
    const Light* sun = nullptr;
    // The brightest directional light wins and, on a tie, the first one found, because the
    // comparison is strict.
    for (const Light* l : _lights)
        if (l->Kind == LightType::Directional && (!sun || Brightness(*l) > Brightness(*sun))) sun = l;
    // Cleared first, so a scene without a directional light gets zero direction, colour and
    // ambient instead of last frame's.
    _lighting = {};
    if (sun) {
        // Negated: shaders receive the direction towards the sun, not the one its light travels
        // in.
        _lighting.Direction = -sun->Direction();
        _lighting.Color = Vec3{sun->Color.r, sun->Color.g, sun->Color.b} * sun->Intensity;
        _lighting.Ambient = {sun->AmbientColor.r, sun->AmbientColor.g, sun->AmbientColor.b};
    }
    for (const Light* l : _lights) {
        // Lamps beyond MAX_EXTRA_LIGHTS are left out in hierarchy order, not by brightness or
        // distance. Further directional lights do not become effect lights either.
        if (l->Kind == LightType::Directional || _lighting.Count == MAX_EXTRA_LIGHTS) continue;
        // A lamp still dark adds nothing: leaving it out lets the surfaces it would reach draw without
        // effect lights.
        if (!GivesLight(*l)) continue;
        float* position = _lighting.Position + _lighting.Count * 4;
        float* color = _lighting.Colors + _lighting.Count * 4;
        float* spot = _lighting.Spot + _lighting.Count * 4;
        const Vec3 p = l->GetTransform().Position();
        const Vec3 d = l->Direction();
        // The fourth value is the range, held at 0.001 or more so that it can be divided by.
        position[0] = p.x, position[1] = p.y, position[2] = p.z, position[3] = std::max(l->Range, 1e-3f);
        color[0] = l->Color.r * l->Intensity, color[1] = l->Color.g * l->Intensity,
        color[2] = l->Color.b * l->Intensity;
        spot[0] = d.x, spot[1] = d.y, spot[2] = d.z;
        // Stores the cosine of half the cone: a 60 degree spot gives cos 30, about 0.866. Lamps of
        // other kinds get -2, which is below any cosine and so cannot be mistaken for a cone.
        spot[3] = l->Kind == LightType::Spot ? std::cos(l->SpotAngle * 0.5f * DEG2RAD) : -2.0f;
        ++_lighting.Count;
    }
}

// Decides whether an entry can use the program without effect lights. A spot counts as a full
// sphere of its range, so its cone may still miss a box that this reports as reached.
bool GLRenderer::ReachedByEffectLight(const Box3& bounds) const {
    // Past its range a light adds nothing (its fade is 0 there): a sphere against the box.
    for (int i = 0; i < _lighting.Count; ++i) {
        const float* p = _lighting.Position + i * 4;
        const Vec3 d = Vec3{p[0], p[1], p[2]} - bounds.Center;
        // The distance from the lamp to the nearest point of the box, axis by axis, and 0 where
        // the lamp is within the box's span. For a box of extent 1 and a lamp 5 away along x this
        // is 4: range 3 misses it (16 against 9), range 4.5 reaches it (16 against 20.25).
        const Vec3 outside{std::max(std::fabs(d.x) - bounds.Extents.x, 0.0f),
                           std::max(std::fabs(d.y) - bounds.Extents.y, 0.0f),
                           std::max(std::fabs(d.z) - bounds.Extents.z, 0.0f)};
        if (outside.SqrLength() < p[3] * p[3]) return true;
    }
    return false;
}

// One target per size, kept for later frames and shared by the post-processed cameras of that
// size, one after another. The returned reference survives growth of the list, because the list
// holds pointers.
RenderTexture& GLRenderer::CameraSource(int width, int height) {
    for (const auto& t : _cameraSources)
        if (t->Width() == width && t->Height() == height) return *t;
    _cameraSources.push_back(std::make_shared<RenderTexture>(width, height, true));
    _cameraSources.back()->Name = "CameraSource";
    return *_cameraSources.back();
}

// Draws one camera either straight into its target or, when its object has active post-processes,
// into an intermediate texture that the passes then carry to the target.
void GLRenderer::RenderCamera(Camera& camera) {
    RenderTexture* target = camera.TargetTexture.get();
    const int width = camera.PixelWidth(), height = camera.PixelHeight();
    _postProcess.clear();
    const SceneObject& object = camera.GetObject();
    for (int i = 0; i < object.ComponentCount(); ++i) {
        Component* c = object.ComponentAt(i);
        // The order of the components on the object is the order in which the passes run.
        if ((c->Type().Hooks & HOOK_POST_PROCESS) && c->IsActiveAndEnabled()) _postProcess.push_back(c);
    }

    if (_postProcess.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, target ? FramebufferOf(*target) : 0);
        // The window is taken to have a depth buffer; a camera texture only if it was made with
        // one.
        DrawCamera(camera, width, height, !target || target->HasDepth());
        // Notes that the GPU contents are newer than the CPU pixels. The window has no such
        // pixels, so nothing is noted for it.
        if (target) _resources.DrawnInto(*target);
        return;
    }
    RenderTexture& source = CameraSource(width, height);
    const unsigned sourceFramebuffer = FramebufferOf(source);
    // A camera that does not clear draws over what its target already shows.
    if (camera.ClearMode != CameraClear::SolidColor)
        CopyFramebuffer(target ? FramebufferOf(*target) : 0, sourceFramebuffer, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, sourceFramebuffer);
    DrawCamera(camera, width, height, true);
    _resources.DrawnInto(source);
    RunPostProcesses(source, target ? *target : ScreenTarget());
}

// Chains the passes through borrowed textures. With three passes: source to A, A to B, B to
// destination. The caller makes sure there is at least one pass, since with none nothing would
// reach the destination.
void GLRenderer::RunPostProcesses(RenderTexture& source, RenderTexture& destination) {
    RenderTexture* current = &source;
    std::shared_ptr<RenderTexture> held;  // the temporary `current` lives in, if any
    for (size_t i = 0; i < _postProcess.size(); ++i) {
        std::shared_ptr<RenderTexture> next;
        RenderTexture* out = &destination;
        // All but the last pass write into a temporary of the source's size; the last writes the
        // destination itself.
        if (i + 1 < _postProcess.size()) {
            next = RenderTexture::Borrow(source.Width(), source.Height());
            out = next.get();
        }
        _postProcess[i]->OnPostProcess(*current, *out);
        // Returned only after the pass that read it has run. At most two temporaries are out at
        // once, however long the chain.
        if (held) RenderTexture::GiveBack(held);
        held = std::move(next);
        current = out;
    }
}

// Draws the scene as one camera sees it into the framebuffer already bound. The caller has to bind
// it first and say whether it has depth.
void GLRenderer::DrawCamera(const Camera& camera, int width, int height, bool depth) {
    glViewport(0, 0, width, height);
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Clearing and the opaque items need depth writes on and blending off, whatever the previous
    // user of the context left behind.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    switch (camera.ClearMode) {
        case CameraClear::SolidColor: {
            const Rgba& c = camera.BackgroundColor;
            glClearColor(c.r, c.g, c.b, c.a);
            glClear(GL_COLOR_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
            break;
        }
        case CameraClear::DepthOnly:
            if (depth) glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClear::Nothing: break;
    }

    // Matrices apply from right to left: world to camera first, then camera to clip space.
    ViewState view{camera.ProjectionMatrix() * camera.ViewMatrix(), camera.GetTransform().Position()};
    // One block for the whole pass: no draw of it sends the camera or the lights again.
    const int block = _nextCameraBlock++;
    // Reserve comes before write, as growing the buffer discards what its slots held. Render has
    // usually made the room already.
    ReserveCameraBlocks(block + 1);
    WriteCameraBlock(block, view);
    BindCameraBlock(block);
    const Frustum frustum(view.ViewProjection);
    const auto mask = static_cast<uint32_t>(camera.CullingMask);
    _opaque.clear();
    _transparent.clear();
    for (const RendererEntry& e : _renderers) {
        // The mask test comes first because it is much cheaper than the six planes.
        if (!(mask & e.LayerBit) || !frustum.Intersects(e.Bounds)) continue;
        // Squared distance to the centre of the bounds; it orders items the same way as the real
        // distance without a square root.
        DrawItem item{&e, (e.Bounds.Center - view.Position).SqrLength()};
        (e.DrawnMaterial->Transparent ? _transparent : _opaque).push_back(item);
    }
    // Render order rules. The program comes next, since switching it costs most, then batch and
    // mesh, so that equal neighbours form the runs DrawItems looks for. Distance only orders items
    // that agree on all of these.
    std::sort(_opaque.begin(), _opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.Entry->DrawnMaterial->RenderOrder != b.Entry->DrawnMaterial->RenderOrder)
            return a.Entry->DrawnMaterial->RenderOrder < b.Entry->DrawnMaterial->RenderOrder;
        if (a.Entry->Program->Id != b.Entry->Program->Id) return a.Entry->Program->Id < b.Entry->Program->Id;
        // Copies of one mesh in one material side by side: they go in one instanced call.
        if (a.Entry->Batch != b.Entry->Batch) return a.Entry->Batch < b.Entry->Batch;
        if (a.Entry->DrawnMesh != b.Entry->DrawnMesh) return a.Entry->DrawnMesh < b.Entry->DrawnMesh;
        return a.Distance < b.Distance;  // near first: hidden fragments fail the depth test early
    });
    // Far first, because blending mixes each item over what is already there. Items are therefore
    // not grouped by mesh.
    std::sort(_transparent.begin(), _transparent.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.Entry->DrawnMaterial->RenderOrder != b.Entry->DrawnMaterial->RenderOrder)
            return a.Entry->DrawnMaterial->RenderOrder < b.Entry->DrawnMaterial->RenderOrder;
        return a.Distance > b.Distance;
    });
    DrawItems(_opaque, view, true);
    if (!_transparent.empty()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent items are still hidden by opaque ones in front of them, but write no depth
        // themselves, so one does not cut out another behind it. The mask is restored afterwards
        // for the next clear.
        glDepthMask(GL_FALSE);
        DrawItems(_transparent, view, false);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
}

// Walks the sorted items in runs. A run that has an instanced program becomes one call; otherwise
// its items are drawn singly. Without `instancing` each run is one item long, which keeps the
// sorted order of transparent items.
void GLRenderer::DrawItems(const std::vector<DrawItem>& items, const ViewState& view, bool instancing) {
    for (size_t i = 0; i < items.size();) {
        const RendererEntry& e = *items[i].Entry;
        // `run` ends one past the last item that shares mesh, batch and program with item `i`: for
        // meshes A, A, B it is 2, and the next round starts at B.
        size_t run = i + 1;
        if (instancing)
            while (run < items.size() && items[run].Entry->DrawnMesh == e.DrawnMesh &&
                   items[run].Entry->Batch == e.Batch && items[run].Entry->Program == e.Program)
                ++run;
        // A lone copy goes the same way as many: one kind of draw for a shader keeps the driver from
        // preparing a second kind in the middle of play (the first frame one tree is in view alone).
        const ShaderProgram* instanced = instancing ? _shaders.GetInstanced(*e.Program) : nullptr;
        if (instanced) {
            DrawInstanced(items, i, run, *instanced, view);
            i = run;
            continue;
        }
        for (; i < run; ++i) {
            const RendererEntry& one = *items[i].Entry;
            const GpuMesh& mesh = _resources.MeshFor(*one.DrawnMesh);
            if (mesh.IndexCount == 0) continue;
            UseProgram(*one.Program);
            SetBuiltins(*one.Program, *one.Model, view, 0);
            ApplyMaterial(*one.Program, one.DrawnMaterial, nullptr, {1, 1}, {0, 0});
            glBindVertexArray(mesh.VertexArray);
            glDrawElements(GL_TRIANGLES, mesh.IndexCount, mesh.IndexType, nullptr);
            CountDraw(mesh.IndexCount / 3);
        }
    }
    glBindVertexArray(0);
}

// Draws items `first` up to but not including `last` in one call. They must agree in mesh, batch
// and program, since the first one supplies the mesh and the material for all.
void GLRenderer::DrawInstanced(const std::vector<DrawItem>& items, size_t first, size_t last,
                               const ShaderProgram& program, const ViewState& view) {
    const RendererEntry& e = *items[first].Entry;
    const GpuMesh& mesh = _resources.MeshFor(*e.DrawnMesh);
    if (mesh.IndexCount == 0) return;
    // Per copy: the object-to-world matrix (16 floats) and the normal matrix (9), column by column, and
    // the material's colour (4).
    constexpr size_t FLOATS = 29;
    // 29 floats are 116 bytes per copy: the matrix starts at byte 0, the normal matrix at 64 and
    // the colour at 100.
    constexpr GLsizei STRIDE = FLOATS * sizeof(float);
    const size_t copies = last - first;
    _instanceStaging.resize(copies * FLOATS);
    for (size_t k = 0; k < copies; ++k) {
        const Mat4& model = *items[first + k].Entry->Model;
        float* out = _instanceStaging.data() + k * FLOATS;
        std::copy(model.m, model.m + 16, out);
        NormalMatrix(model, out + 16);
        const Rgba& c = items[first + k].Entry->Color;
        out[25] = c.r, out[26] = c.g, out[27] = c.b, out[28] = c.a;
    }
    const size_t bytes = _instanceStaging.size() * sizeof(float);
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    if (_instanceOffset + bytes > _instanceCapacity) {
        // Grows (rarely) to hold a whole frame's copies. Draws already issued keep the old store.
        _instanceCapacity = std::max<size_t>(2 * (_instanceOffset + bytes), 64 * 1024);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceCapacity), nullptr, GL_STREAM_DRAW);
        _instanceOffset = 0;
    }
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(_instanceOffset), static_cast<GLsizeiptr>(bytes),
                    _instanceStaging.data());

    UseProgram(program);
    SetBuiltins(program, *e.Model, view, 0);
    ApplyMaterial(program, e.DrawnMaterial, nullptr, {1, 1}, {0, 0});
    glBindVertexArray(mesh.VertexArray);
    // An attribute pointer records the buffer bound at the moment of the call, so the instance
    // buffer has to be the bound one here. The mesh's own attributes keep the buffer they recorded
    // earlier.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    for (int column = 0; column < 4; ++column) {
        // Inputs 4 to 7 take the matrix one column each, 8 to 10 the normal matrix and 11 the
        // colour. An input holds at most four floats, so a matrix has to be split. The instanced
        // shaders must declare these same locations.
        const GLuint location = 4 + static_cast<GLuint>(column);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, STRIDE,
                              reinterpret_cast<const void*>(_instanceOffset + column * 4 * sizeof(float)));
        // A divisor of 1 moves the input on once per copy instead of once per vertex.
        glVertexAttribDivisor(location, 1);
    }
    for (int column = 0; column < 3; ++column) {
        const GLuint location = 8 + static_cast<GLuint>(column);
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, STRIDE,
                              reinterpret_cast<const void*>(_instanceOffset + (16 + column * 3) * sizeof(float)));
        glVertexAttribDivisor(location, 1);
    }
    glEnableVertexAttribArray(11);
    glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, STRIDE,
                          reinterpret_cast<const void*>(_instanceOffset + 25 * sizeof(float)));
    glVertexAttribDivisor(11, 1);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.IndexCount, mesh.IndexType, nullptr, static_cast<GLsizei>(copies));
    CountDraw(static_cast<long long>(mesh.IndexCount / 3) * static_cast<long long>(copies));
    // The mesh's single draws leave these inputs alone.
    for (GLuint location = 4; location <= 11; ++location) glDisableVertexAttribArray(location);
    // The next batch goes behind this one, so the data of draws still queued on the GPU is not
    // overwritten.
    _instanceOffset += bytes;
}

// Grows to at least double: from 8 slots, a request for 9 gives 16 and one for 20 gives 20. All
// slots but the one for copies lose their contents, so reserve before writing the slot you mean to
// use.
void GLRenderer::ReserveCameraBlocks(int slots) {
    if (slots <= _cameraBlockSlots) return;
    _cameraBlockSlots = std::max(slots, 2 * _cameraBlockSlots);
    glBindBuffer(GL_UNIFORM_BUFFER, _cameraBlockBuffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(_cameraBlockStride * _cameraBlockSlots), nullptr,
                 GL_STREAM_DRAW);
    // The new store is empty: the copies' slot is needed at any time.
    WriteCameraBlock(COPY_CAMERA_BLOCK, {Mat4(), {}});
}

// Fills one slot with the view, the game time and the present lighting. PrepareLighting has to
// have run for the lights to be this frame's.
void GLRenderer::WriteCameraBlock(int slot, const ViewState& view) {
    CameraBlockData& b = _cameraBlock;
    std::copy(view.ViewProjection.m, view.ViewProjection.m + 16, b.ViewProjection);
    b.CameraPosition[0] = view.Position.x, b.CameraPosition[1] = view.Position.y, b.CameraPosition[2] = view.Position.z;
    b.Time = static_cast<float>(_scene.GetTime().GameTime);
    const Vec3 &d = _lighting.Direction, &c = _lighting.Color, &a = _lighting.Ambient;
    b.LightDirection[0] = d.x, b.LightDirection[1] = d.y, b.LightDirection[2] = d.z;
    b.LightCount = _lighting.Count;
    b.LightColor[0] = c.x, b.LightColor[1] = c.y, b.LightColor[2] = c.z;
    b.AmbientColor[0] = a.x, b.AmbientColor[1] = a.y, b.AmbientColor[2] = a.z;
    std::copy(std::begin(_lighting.Position), std::end(_lighting.Position), b.LightPosition);
    std::copy(std::begin(_lighting.Colors), std::end(_lighting.Colors), b.LightColors);
    std::copy(std::begin(_lighting.Spot), std::end(_lighting.Spot), b.LightSpot);
    glBindBuffer(GL_UNIFORM_BUFFER, _cameraBlockBuffer);
    // The struct goes up byte for byte, so its layout has to agree with the uniform block declared
    // in the shaders.
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(_cameraBlockStride * static_cast<size_t>(slot)), sizeof b,
                    &b);
}

// Points the shaders' camera block at one slot. The offset is a multiple of the stride and so
// meets the driver's alignment. The binding holds for all programs until the next call.
void GLRenderer::BindCameraBlock(int slot) {
    glBindBufferRange(GL_UNIFORM_BUFFER, CAMERA_BLOCK_BINDING, _cameraBlockBuffer,
                      static_cast<GLintptr>(_cameraBlockStride * static_cast<size_t>(slot)), sizeof(CameraBlockData));
}

// Sets only those built-in values the program keeps as uniforms of its own; the costly normal
// matrix is worked out only when asked for. Matrices are stored by column, hence no transposing.
// The program must already be in use, because glUniform writes to the current one.
void GLRenderer::SetBuiltins(const ShaderProgram& program, const Mat4& model, const ViewState& view, int pass) {
    for (const ShaderUniform& u : program.Uniforms) {
        if (u.Origin != ShaderUniform::Source::Builtin) continue;
        switch (u.Builtin) {
            case BuiltinUniform::ObjectToWorld: glUniformMatrix4fv(u.Location, 1, GL_FALSE, model.m); break;
            case BuiltinUniform::ViewProjection:
                glUniformMatrix4fv(u.Location, 1, GL_FALSE, view.ViewProjection.m);
                break;
            case BuiltinUniform::NormalMatrix: {
                float n[9];
                NormalMatrix(model, n);
                glUniformMatrix3fv(u.Location, 1, GL_FALSE, n);
                break;
            }
            case BuiltinUniform::CameraPosition:
                glUniform3f(u.Location, view.Position.x, view.Position.y, view.Position.z);
                break;
            case BuiltinUniform::LightDirection: {
                const Vec3& d = _lighting.Direction;
                glUniform3f(u.Location, d.x, d.y, d.z);
                break;
            }
            case BuiltinUniform::LightColor: {
                const Vec3& c = _lighting.Color;
                glUniform3f(u.Location, c.x, c.y, c.z);
                break;
            }
            case BuiltinUniform::AmbientColor: {
                const Vec3& a = _lighting.Ambient;
                glUniform3f(u.Location, a.x, a.y, a.z);
                break;
            }
            case BuiltinUniform::Time: glUniform1f(u.Location, static_cast<float>(_scene.GetTime().GameTime)); break;
            case BuiltinUniform::Pass: glUniform1i(u.Location, pass); break;
            case BuiltinUniform::LightCount: glUniform1i(u.Location, _lighting.Count); break;
            case BuiltinUniform::LightPosition: glUniform4fv(u.Location, MAX_EXTRA_LIGHTS, _lighting.Position); break;
            case BuiltinUniform::LightColors: glUniform4fv(u.Location, MAX_EXTRA_LIGHTS, _lighting.Colors); break;
            case BuiltinUniform::LightSpot: glUniform4fv(u.Location, MAX_EXTRA_LIGHTS, _lighting.Spot); break;
            case BuiltinUniform::None: break;
        }
    }
}

// Sets the values that are not built in, taking each from the material by property name or falling
// back to a default, so that nothing is left over from the program's previous draw. Either pointer
// may be null: plain copies and the UI pass no material.
void GLRenderer::ApplyMaterial(const ShaderProgram& program, const Material* material, const Texture* mainTexture,
                               Vec2 scale, Vec2 offset) {
    // In copies the source takes the place of the material's "_MainTex" (with the copy's scale and offset).
    auto textureOf = [&](const std::string& name) -> const Texture* {
        if (mainTexture && name == "_MainTex") return mainTexture;
        return material ? material->GetTexture(name) : nullptr;
    };
    for (const ShaderUniform& u : program.Uniforms) {
        switch (u.Origin) {
            case ShaderUniform::Source::Builtin: break;
            case ShaderUniform::Source::Texture: {
                const Texture* t = textureOf(u.Property);
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.TextureUnit));
                // SampleTexture may upload, and so bind textures of its own, on the unit just
                // selected. It runs before this bind, which then has the last word.
                glBindTexture(GL_TEXTURE_2D, t ? SampleTexture(*t) : _white);
                break;
            }
            case ShaderUniform::Source::TextureScaleOffset: {
                Vec2 s{1, 1}, o{0, 0};
                if (mainTexture && u.Property == "_MainTex")
                    s = scale, o = offset;
                else if (material)
                    s = material->GetTextureScale(u.Property), o = material->GetTextureOffset(u.Property);
                glUniform4f(u.Location, s.x, s.y, o.x, o.y);
                break;
            }
            case ShaderUniform::Source::PixelSize: {
                const Texture* t = textureOf(u.Property);
                const float w = t ? static_cast<float>(t->Width()) : 1.0f,
                            h = t ? static_cast<float>(t->Height()) : 1.0f;
                // Gives both forms: a 256 x 128 texture yields (1/256, 1/128, 256, 128). Without a
                // texture the size is 1 x 1, like the white pixel bound in its place.
                glUniform4f(u.Location, 1.0f / w, 1.0f / h, w, h);
                break;
            }
            case ShaderUniform::Source::Vector: {
                // The default stands when the material has neither a colour nor a vector of that
                // name. If it has both, the colour wins.
                Vec4 v = u.DefaultWhite ? Vec4{1, 1, 1, 1} : Vec4{};
                if (const MaterialColor* c = material ? Find(material->Colors(), u.Property) : nullptr)
                    v = {c->Value.r, c->Value.g, c->Value.b, c->Value.a};
                else if (const MaterialVector* vec = material ? Find(material->Vectors(), u.Property) : nullptr)
                    v = vec->Value;
                glUniform4f(u.Location, v.x, v.y, v.z, v.w);
                break;
            }
            case ShaderUniform::Source::Float: {
                const MaterialFloat* f = material ? Find(material->Floats(), u.Property) : nullptr;
                glUniform1f(u.Location, f ? f->Value : 0.0f);
                break;
            }
            case ShaderUniform::Source::Int: {
                const MaterialFloat* f = material ? Find(material->Floats(), u.Property) : nullptr;
                // Materials keep whole numbers as floats, so the value is rounded to nearest and
                // not cut off: 2.6 becomes 3.
                glUniform1i(u.Location, f ? static_cast<int>(std::lround(f->Value)) : 0);
                break;
            }
        }
    }
    // Leaves unit 0 selected, so that later texture calls start from a known unit.
    glActiveTexture(GL_TEXTURE0);
}

// Draws `source` over the whole of `destination`, through the material's shader or as a plain
// copy. Post-processes arrive here by way of Graphics. It sets the framebuffer, viewport, depth
// test and blending it needs and does not restore the first three, so whoever draws next sets its
// own.
void GLRenderer::Blit(Texture& source, RenderTexture& destination, Material* material, int pass, Vec2 scale,
                      Vec2 offset) {
    const Texture* from = &source;
    std::shared_ptr<RenderTexture> scratch;
    if (&source == &destination) {
        // Reading and writing one texture at once is undefined: read from a snapshot.
        scratch = RenderTexture::Borrow(destination.Width(), destination.Height());
        CopyFramebuffer(FramebufferOf(destination), FramebufferOf(*scratch), destination.Width(), destination.Height());
        _resources.DrawnInto(*scratch);
        from = scratch.get();
    }
    SampleTexture(*from);  // any upload or screen copy happens before the destination is bound
    glBindFramebuffer(GL_FRAMEBUFFER, FramebufferOf(destination));
    glViewport(0, 0, destination.Width(), destination.Height());
    glDisable(GL_DEPTH_TEST);
    if (material && material->Transparent) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
    const ShaderProgram& program = material ? _shaders.Get(material->Shader) : *_copyProgram;
    UseProgram(program);
    const Mat4 identity;
    BindCameraBlock(COPY_CAMERA_BLOCK);
    // The copy triangle is already in clip space, so model and view are the identity. A negative
    // pass number counts as pass 0.
    SetBuiltins(program, identity, {identity, {}}, std::max(pass, 0));
    ApplyMaterial(program, material, from, scale, offset);
    glBindVertexArray(_blitVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    CountDraw(1);
    if (&destination != _screen.get()) _resources.DrawnInto(destination);
    if (scratch) RenderTexture::GiveBack(scratch);
}

// Called by a render texture when its CPU pixels are read after a GPU draw; the constructor
// installed this object for that.
void GLRenderer::ReadBack(const RenderTexture& texture, std::vector<Rgba>& pixels) {
    _resources.ReadBack(texture, pixels);
}

// Turns the frame's quads into one vertex buffer and draws them in list order over whatever the
// window shows. It binds the window's framebuffer itself, so it does not matter where the last
// camera drew.
void GLRenderer::DrawUI() {
    if (!_ui || _ui->empty()) return;
    _uiVertices.resize(_ui->size() * 6);
    for (size_t q = 0; q < _ui->size(); ++q) {
        const UIQuad& quad = (*_ui)[q];
        const Rect2& r = quad.Rect;
        // Corners bottom-left, bottom-right, top-right, top-left, turned about the centre.
        Vec2 corners[4] = {{r.x, r.y}, {r.x + r.Width, r.y}, {r.x + r.Width, r.y + r.Height}, {r.x, r.y + r.Height}};
        if (quad.Angle != 0) {
            const Vec2 c = r.Center();
            const float cs = std::cos(quad.Angle), sn = std::sin(quad.Angle);
            for (Vec2& p : corners) {
                const Vec2 d = p - c;
                // A counter-clockwise turn about the centre: at 90 degrees an offset of (1, 0)
                // becomes (0, 1).
                p = {c.x + d.x * cs - d.y * sn, c.y + d.x * sn + d.y * cs};
            }
        }
        const Vec2 uv[4] = {quad.UvMin, {quad.UvMax.x, quad.UvMin.y}, quad.UvMax, {quad.UvMin.x, quad.UvMax.y}};
        // Two triangles per quad that share the diagonal from bottom-left to top-right. The buffer
        // is drawn without indices, so two corners appear twice.
        constexpr int ORDER[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k) {
            const int i = ORDER[k];
            SetVertex(_uiVertices[q * 6 + k], corners[i].x, corners[i].y, uv[i].x, uv[i].y, quad.Color);
        }
    }
    const size_t bytes = _uiVertices.size() * sizeof(GpuVertex);
    glBindBuffer(GL_ARRAY_BUFFER, _uiVertexBuffer);
    // The buffer only grows. A shorter list overwrites the front and leaves old vertices behind
    // it, which the draws below do not reach because they count from the list's size.
    if (bytes > _uiBufferBytes) {
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), _uiVertices.data(), GL_DYNAMIC_DRAW);
        _uiBufferBytes = bytes;
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), _uiVertices.data());
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, _scene.Screen().Width, _scene.Screen().Height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const ShaderProgram& program = _shaders.Get("ui");
    UseProgram(program);
    const Mat4 identity;
    // Maps pixels to clip space, with (0, 0) at the bottom-left corner and the screen's size at
    // the top-right, so quads need no scaling on the CPU.
    const ViewState pixels{Mat4::Orthographic(0, static_cast<float>(_scene.Screen().Width), 0,
                                              static_cast<float>(_scene.Screen().Height), -1, 1),
                           {}};
    WriteCameraBlock(UI_CAMERA_BLOCK, pixels);
    BindCameraBlock(UI_CAMERA_BLOCK);
    SetBuiltins(program, identity, pixels, 0);
    glBindVertexArray(_uiVertexArray);
    // Quads that share a texture go in one draw call.
    size_t first = 0;
    while (first < _ui->size()) {
        // Only neighbours are joined, because the list is in painting order: images A, A, B, A
        // make three calls. Joining the last A with the first two would paint it under B.
        size_t end = first + 1;
        while (end < _ui->size() && (*_ui)[end].Image == (*_ui)[first].Image) ++end;
        // The image takes the place of "_MainTex"; a null image falls through to the white
        // texture, leaving the plain colour.
        ApplyMaterial(program, nullptr, (*_ui)[first].Image, {1, 1}, {0, 0});
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first * 6), static_cast<GLsizei>((end - first) * 6));
        CountDraw(static_cast<long long>(end - first) * 2);
        first = end;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
}

// Reads the window back into a new image, waiting for the GPU to finish what is queued. Call it
// while the frame's picture is still in the window's framebuffer.
std::shared_ptr<ImageTexture> GLRenderer::ReadScreen() const {
    auto image = std::make_shared<ImageTexture>(_scene.Screen().Width, _scene.Screen().Height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Rows are packed without padding, as the image's byte array expects. GL reads from the bottom
    // row up, which is also the order textures use, so no flip is needed.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _scene.Screen().Width, _scene.Screen().Height, GL_RGBA, GL_UNSIGNED_BYTE,
                 image->MutableBytes().data());
    // The window's own alpha says nothing about the picture.
    auto& bytes = image->MutableBytes();
    for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 255;
    image->Apply();
    return image;
}

}  // namespace mf

namespace mf {

// Unlike Collect, this also takes inactive objects and disabled components, so that things
// switched on later in play are warmed as well.
void GLRenderer::CollectAll(const SceneObject& object, std::vector<MeshDrawer*>& renderers,
                            std::vector<Camera*>& cameras) {
    for (int i = 0; i < object.ComponentCount(); ++i) {
        Component* c = object.ComponentAt(i);
        if (auto* renderer = dynamic_cast<MeshDrawer*>(c))
            renderers.push_back(renderer);
        else if (auto* camera = dynamic_cast<Camera*>(c))
            cameras.push_back(camera);
    }
    for (int i = 0; i < object.ChildCount(); ++i) CollectAll(*object.Child(i), renderers, cameras);
}

void GLRenderer::WarmDraw(const Mesh* mesh, const Material& material) {
    // With effect lights and, when the shader has it, without (the way a frame with no lamp lit draws).
    const ShaderProgram& program = _shaders.Get(material.Shader);
    WarmDraw(mesh, material, program);
    const ShaderProgram& unlit = _shaders.WithoutEffectLights(program);
    // The library hands back the same program when there is no variant without lights; it is then
    // not drawn twice.
    if (&unlit != &program) WarmDraw(mesh, material, unlit);
}

// One throwaway draw that takes the path a real frame would take. The caller has already set the
// framebuffer, viewport, depth and blend state, which are part of what is being warmed.
void GLRenderer::WarmDraw(const Mesh* mesh, const Material& material, const ShaderProgram& program) {
    const GpuMesh* gpu = mesh ? &_resources.MeshFor(*mesh) : nullptr;
    const Mat4 identity;
    const ViewState view{identity, {}};
    // The slot for copies is filled as soon as the buffer exists, so this works before the first
    // frame too.
    BindCameraBlock(COPY_CAMERA_BLOCK);
    // Opaque copies of a shader with an instanced variant are drawn instanced, however few: that is
    // the only draw of them a frame makes.
    const ShaderProgram* instanced = material.Transparent ? nullptr : _shaders.GetInstanced(program);
    if (instanced && gpu && gpu->IndexCount > 0) {
        // A made-up entry that lives only for this call. Its bounds stay unset because
        // DrawInstanced does not read them.
        RendererEntry entry;
        entry.DrawnMesh = mesh;
        entry.DrawnMaterial = &material;
        entry.Program = &program;
        entry.Model = &identity;
        const std::vector<DrawItem> one{{&entry, 0}};
        DrawInstanced(one, 0, one.size(), *instanced, view);
        glBindVertexArray(0);
        return;
    }
    UseProgram(program);
    SetBuiltins(program, identity, view, 0);
    ApplyMaterial(program, &material, nullptr, {1, 1}, {0, 0});
    if (gpu && gpu->IndexCount > 0) {
        glBindVertexArray(gpu->VertexArray);
        glDrawElements(GL_TRIANGLES, gpu->IndexCount, gpu->IndexType, nullptr);
    } else {
        // Particles and the like start empty: their shader is warmed on the copy triangle.
        glBindVertexArray(_blitVertexArray);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    glBindVertexArray(0);
}

// Makes drivers compile and upload before play what they would otherwise put off until the first
// real draw. The scene should be laid out by now, as only what is in it is found.
void GLRenderer::WarmUp() {
    std::vector<MeshDrawer*> renderers;
    std::vector<Camera*> cameras;
    for (int i = 0; i < _scene.RootCount(); ++i) CollectAll(*_scene.Root(i), renderers, cameras);
    // The per-frame lists hold at most every renderer once; the map entries are made here.
    _renderers.reserve(renderers.size());
    _opaque.reserve(renderers.size());
    _transparent.reserve(renderers.size());
    _cameras.reserve(cameras.size() + 4);
    _lights.reserve(64);
    _postProcess.reserve(16);
    _instanceStaging.reserve(renderers.size() * 25);
    _uiVertices.reserve(6 * 1024);
    _resources.Reserve(2 * renderers.size() + 256, 4 * renderers.size() + 256);

    // Both lists are complete before any draw, because making them creates framebuffers and
    // uploads meshes, which may change GL bindings.
    const std::vector<WarmTarget> targets = WarmTargets(cameras);
    const std::vector<WarmDrawItem> draws = WarmDrawItems(renderers);
    for (const WarmTarget& target : targets) {
        glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer);
        // Beside the target: the driver sets up every draw, yet no pixel of any target changes.
        glViewport(WARM_UP_VIEWPORT, WARM_UP_VIEWPORT, 1, 1);
        if (target.Depth) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        for (const auto& [mesh, material, layerBit] : draws) {
            // Skips pairs that no camera of this kind of target would draw.
            if (!(target.Layers & layerBit)) continue;
            if (material->Transparent) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
            WarmDraw(mesh, *material);
            // Put back after each item, as the next one may be opaque.
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
    }
    // The textures of every material, sampled or not by the draws above.
    for (MeshDrawer* renderer : renderers)
        if (const Material* material = renderer->SharedMaterial().get())
            for (const MaterialTexture& t : material->Textures())
                if (t.Image && t.Image.get() != _screen.get()) SampleTexture(*t.Image);

    // The UI's program in its blended state on the screen, and the plain copy.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(WARM_UP_VIEWPORT, WARM_UP_VIEWPORT, 1, 1);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Material ui;
    ui.Shader = "ui";
    // The UI has no mesh, so its shader runs on the copy triangle. Blending was switched on by
    // hand above, as DrawUI does.
    WarmDraw(nullptr, ui);
    glDisable(GL_BLEND);
    UseProgram(*_copyProgram);
    ApplyMaterial(*_copyProgram, nullptr, nullptr, {1, 1}, {0, 0});
    glBindVertexArray(_blitVertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);

    glViewport(0, 0, _scene.Screen().Width, _scene.Screen().Height);
    glDepthMask(GL_TRUE);
    // Waits until the GPU has worked through all of this, so the cost falls here and not in the
    // first frame.
    glFinish();
}

std::vector<GLRenderer::WarmTarget> GLRenderer::WarmTargets(const std::vector<Camera*>& cameras) {
    // The kinds of target a frame draws into: the screen, and camera textures with and without depth
    // (with the temporary source of a post-processed camera). The driver's variants depend on the
    // kind, not on the texture. Each kind is warmed with the layers its cameras draw: a camera with
    // post-processes draws its scene into its source, never straight into its target.
    std::vector<WarmTarget> targets{{0, true, 0}};
    // Adds the layers to an existing entry of the same kind, or starts a new one. The window is
    // one kind whatever its depth flag; other framebuffers are told apart by depth alone, and the
    // first one met stands for the rest.
    auto addTarget = [&](unsigned framebuffer, bool depth, uint32_t layers) {
        for (WarmTarget& t : targets)
            if ((t.Framebuffer == 0) == (framebuffer == 0) && (framebuffer == 0 || t.Depth == depth)) {
                t.Layers |= layers;
                return;
            }
        targets.push_back({framebuffer, depth, layers});
    };
    for (Camera* camera : cameras) {
        const uint32_t layers = static_cast<uint32_t>(camera->CullingMask);
        const SceneObject& object = camera->GetObject();
        bool postProcessed = false;
        // Looks for the hook whether or not the component is enabled, so a pass switched on later
        // finds its source target already made.
        for (int i = 0; i < object.ComponentCount() && !postProcessed; ++i)
            postProcessed = (object.ComponentAt(i)->Type().Hooks & HOOK_POST_PROCESS) != 0;
        RenderTexture* target = camera->TargetTexture.get();
        if (postProcessed)
            addTarget(FramebufferOf(CameraSource(camera->PixelWidth(), camera->PixelHeight())), true, layers);
        // The target of a post-processed camera only receives its passes' copies: made now, drawn into later.
        if (target)
            addTarget(FramebufferOf(*target), target->HasDepth(), postProcessed ? 0 : layers);
        else if (!postProcessed)
            addTarget(0, true, layers);
    }

    return targets;
}

std::vector<GLRenderer::WarmDrawItem> GLRenderer::WarmDrawItems(const std::vector<MeshDrawer*>& renderers) {
    // Every mesh goes up; one draw stands for all that share a shader, a blend state, the way their
    // textures are sampled and a kind of mesh (the fields' copies of one material, say).
    std::vector<uint64_t> drawn;
    std::vector<WarmDrawItem> draws;
    for (MeshDrawer* renderer : renderers) {
        const Material* material = renderer->SharedMaterial().get();
        const auto* filter = renderer->GetObject().FindComponent<MeshFilter>();
        if (!material || !filter || !filter->Geometry) continue;
        const Mesh& mesh = *filter->Geometry;
        // Uploads before the duplicate check, so a mesh whose draw is left out still reaches the
        // GPU.
        _resources.MeshFor(mesh);
        const int layer = renderer->GetObject().Layer();
        // Folds everything that tells one kind of draw from another into a single number. The
        // layer is part of it because targets pick draws by layer: if it were left out, a kind
        // first met on layer 2 would not be warmed for a camera that sees only layer 3.
        uint64_t key = static_cast<uint64_t>(layer);
        key = key * 31 + _shaders.Get(material->Shader).Id;
        key = key * 31 + (material->Transparent ? 1 : 0);
        // Emptiness and index width together give 0 to 3, one value for each combination.
        key = key * 31 + (mesh.Vertices().empty() ? 1 : 0) + (mesh.IndexWidth == IndexFormat::UInt16 ? 2 : 0);
        for (const MaterialTexture& t : material->Textures()) {
            if (!t.Image) continue;
            const auto* t2d = dynamic_cast<const ImageTexture*>(t.Image.get());
            key = key * 31 + static_cast<uint64_t>(t.Image->Filter) * 7 + static_cast<uint64_t>(t.Image->Wrap) * 3 +
                  (t2d && t2d->MipChain() ? 1 : 0);
        }
        // A plain search through the list is enough, as it holds one key per kind and not one per
        // renderer.
        if (std::find(drawn.begin(), drawn.end(), key) != drawn.end()) continue;
        drawn.push_back(key);
        // Keeps plain pointers to the mesh and the material, so the list is good only while the
        // renderers hold on to them; WarmUp uses it at once.
        draws.push_back({&mesh, material, 1u << layer});
    }

    return draws;
}

}  // namespace mf
