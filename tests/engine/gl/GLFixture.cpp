#include "tests/engine/gl/GLFixture.h"

#include <dlfcn.h>
#include <cmath>
#include <cstdlib>

#include "engine/render/Graphics.h"

#if defined(__SANITIZE_ADDRESS__)
// LeakSanitizer's exit-time tracer has crashed inside Mesa's threads in this process, and the driver's
// own allocations are not ours to fix: the GL tests keep AddressSanitizer and UndefinedBehaviorSanitizer
// but skip the leak check.
extern "C" int __lsan_is_turned_off() { return 1; }
#endif

namespace mf {

void MirrorPass::OnPostProcess(RenderTexture& source, RenderTexture& destination) {
    ++calls;
    sourceWidth = source.Width();
    lastDestination = &destination;
    Graphics::Blit(source, destination, {-1, 1}, {1, 0});
}
MF_REFLECT(MirrorPass) {}

namespace {
// The GL driver stays loaded for the whole test process: SDL unloads it when a window closes, and
// whatever it keeps allocated would then show up in leak reports as an unknown module, which no
// suppression can name. Kept loaded, its allocations are named and the suppressions file covers them.
bool KeepTheGLDriverLoaded() {
    for (const char* library : {"libEGL_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    return true;
}
// Before any test opens a window, in every process of this suite.
const bool g_driverKept = KeepTheGLDriverLoaded();
}  // namespace

std::unique_ptr<Window> OpenTestWindow(GLFlavor flavor, std::string& error) {
    (void)g_driverKept;
    // Whatever display the machine has, these tests draw off screen.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.Width = GLTest::SIZE;
    o.Height = GLTest::SIZE;
    o.Hidden = true;
    o.Vsync = false;
    o.AllowOffscreen = true;
    o.Flavor = flavor;
    return Window::Open(o, error);
}

std::filesystem::path ShaderFolder() { return std::filesystem::path(MOWFIELD_SOURCE_ASSETS) / "shaders"; }

void GLTest::SetUp() {
    std::string error;
    window = OpenTestWindow(GLFlavor::Core33, error);
    ASSERT_TRUE(window) << error;
    scene = std::make_unique<Scene>();
    scene->SetScreen({window->DrawableWidth(), window->DrawableHeight()});
    renderer = &scene->Systems().Add<GLRenderer>(*scene, ShaderFolder());
}

void GLTest::TearDown() {
    scene.reset();
    window.reset();
}

Camera* GLTest::AddCamera(Vec3 position, std::shared_ptr<RenderTexture> target, CameraClear clear, Quat rotation) {
    SceneObject* o = scene->CreateObject("Camera");
    o->GetTransform().SetPositionAndRotation(position, rotation);
    auto* camera = o->AddComponent<Camera>();
    camera->ClearMode = clear;
    camera->BackgroundColor = {0.1f, 0.2f, 0.3f, 1};
    camera->TargetTexture = std::move(target);
    return camera;
}

namespace {
MeshDrawer* AddShape(Scene& scene, std::shared_ptr<Mesh> mesh, Vec3 position, Quat rotation, Vec3 scale,
                     std::shared_ptr<Material> material, int layer) {
    SceneObject* o = scene.CreateObject(mesh->Name);
    o->SetLayer(layer);
    o->GetTransform().SetPositionAndRotation(position, rotation);
    o->GetTransform().SetLocalScale(scale);
    o->AddComponent<MeshFilter>()->Geometry = std::move(mesh);
    auto* r = o->AddComponent<MeshDrawer>();
    r->SetSharedMaterial(std::move(material));
    return r;
}
}  // namespace

MeshDrawer* GLTest::AddCube(Vec3 position, Vec3 scale, std::shared_ptr<Material> material, int layer) {
    return AddShape(*scene, Mesh::Cube(), position, Quat::Identity(), scale, std::move(material), layer);
}

MeshDrawer* GLTest::AddMesh(std::shared_ptr<Mesh> mesh, Vec3 position, Quat rotation, Vec3 scale,
                            std::shared_ptr<Material> material) {
    return AddShape(*scene, std::move(mesh), position, rotation, scale, std::move(material), 0);
}

MeshDrawer* GLTest::AddPanel(Vec3 position, Vec3 scale, std::shared_ptr<Material> material, int layer) {
    return AddShape(*scene, Mesh::Quad(), position, Quat::Euler(-90, 0, 0), scale, std::move(material), layer);
}

std::shared_ptr<Material> GLTest::MakeMaterial(const std::string& shader, Rgba color) {
    auto m = std::make_shared<Material>();
    m->Shader = shader;
    m->SetColor("_Color", color);
    return m;
}

::testing::AssertionResult Near(Rgba a, Rgba e, float tolerance) {
    if (std::fabs(a.r - e.r) <= tolerance && std::fabs(a.g - e.g) <= tolerance && std::fabs(a.b - e.b) <= tolerance &&
        std::fabs(a.a - e.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << a.r << ", " << a.g << ", " << a.b << ", " << a.a
                                         << "), expected (" << e.r << ", " << e.g << ", " << e.b << ", " << e.a << ")";
}

::testing::AssertionResult NearRgb(Rgba a, Rgba e, float tolerance) {
    a.a = e.a;
    return Near(a, e, tolerance);
}

}  // namespace mf
