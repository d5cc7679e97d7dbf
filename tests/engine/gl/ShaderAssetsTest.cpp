// The game's shaders in assets/shaders: they build as OpenGL 3.3 core and as OpenGL ES 3.0, and the
// grass, ground, pusher and shadow shaders draw what the field needs.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/gl/GLFixture.h"

namespace mf {
namespace {

// Opens a real window and GL context, then checks shaders on two levels. The parameterised tests
// run once per GL flavour and go through a ShaderLibrary, looking at build results, variants,
// includes and the camera block. The later fixtures build a small scene, render it with Frame()
// into a render texture and compare single pixels with colours worked out by hand. Texture,
// material and camera changes are made before the Frame() that should show them, and each pixel is
// read after that frame.
class ShaderDialects : public ::testing::TestWithParam<GLFlavor> {};

TEST_P(ShaderDialects, EveryShaderBuilds) {
    std::string error;
    // The window is declared before the library, so it is destroyed after it and its context
    // outlives the library's programs.
    std::unique_ptr<Window> window = OpenTestWindow(GetParam(), error);
    ASSERT_TRUE(window) << error;
    ASSERT_EQ(window->Flavor(), GetParam());
    const GLSLDialect dialect = GetParam() == GLFlavor::ES30 ? GLSLDialect::ES300 : GLSLDialect::Core330;
    // Flavor() is what the window reports. This asks the current context itself, so a desktop
    // context passing as ES cannot make the ES run meaningless.
    ASSERT_EQ(epoxy_is_desktop_gl() != 0, dialect == GLSLDialect::Core330);
    ShaderLibrary library(ShaderFolder(), dialect);
    int shaders = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ShaderFolder())) {
        // One .vert file stands for one shader and its stem is the name to load. Fragment files
        // and shared .glsl pieces are skipped.
        if (entry.path().extension() != ".vert") continue;
        const std::string name = entry.path().stem().string();
        const ShaderProgram& program = library.Get(name);
        // Get() hands back a working program named "<fallback>" when a build fails, so a nonzero
        // Id alone would not reveal the failure. The name does.
        EXPECT_EQ(program.Name, name) << name << " fell back to the stand-in";
        EXPECT_NE(program.Id, 0u) << name;
        // The camera and the lights come from the camera block, never draw by draw.
        const ShaderProgram& noLights = library.WithoutEffectLights(program);
        // GetInstanced() gives null for a shader with no instanced variant, and the loop below
        // then runs over an empty uniform list. For a shader without effect lights, noLights is
        // the same program, which is merely checked twice.
        for (const ShaderProgram* variant :
             {&program, library.GetInstanced(program), &noLights, library.GetInstanced(noLights)})
            for (const ShaderUniform& u : variant ? variant->Uniforms : std::vector<ShaderUniform>{})
                EXPECT_TRUE(u.Origin != ShaderUniform::Source::Builtin || u.Builtin == BuiltinUniform::ObjectToWorld ||
                            u.Builtin == BuiltinUniform::NormalMatrix || u.Builtin == BuiltinUniform::Pass)
                    << name << " takes a camera or light uniform outside the camera block";
        ++shaders;
    }
    // A lower bound, so that new shaders need no edit here, while an empty or wrong folder cannot
    // pass with a loop that checked nothing.
    EXPECT_GE(shaders, 9);  // lit, unlit, ui, grass, ground, grass_shadow, blur, push_fade, pusher

    // The shaders lit by effect lights have a variant without them, plain and instanced; others have none.
    for (const char* name : {"lit", "vertex_lit", "scenery", "ground"}) {
        const ShaderProgram& program = library.Get(name);
        const ShaderProgram& noLights = library.WithoutEffectLights(program);
        EXPECT_EQ(noLights.Variant, VARIANT_NO_EFFECT_LIGHTS) << name;
        EXPECT_NE(noLights.Id, program.Id) << name;
        if (const ShaderProgram* instanced = library.GetInstanced(noLights)) {
            EXPECT_EQ(instanced->Variant, VARIANT_INSTANCED | VARIANT_NO_EFFECT_LIGHTS) << name;
            // Compares addresses, not contents: dropping the lights and adding instancing must
            // reach the same cached program in either order.
            EXPECT_EQ(&library.WithoutEffectLights(*library.GetInstanced(program)), instanced) << name;
        }
    }
    const ShaderProgram& unlit = library.Get("unlit");
    // With no lit variant to strip, the library returns the program it was given, not a copy.
    EXPECT_EQ(&library.WithoutEffectLights(unlit), &unlit);
}

TEST_P(ShaderDialects, ABrokenShaderIsReplacedByTheStandIn) {
    std::string error;
    std::unique_ptr<Window> window = OpenTestWindow(GetParam(), error);
    ASSERT_TRUE(window) << error;
    ShaderLibrary library(ShaderFolder(), GetParam() == GLFlavor::ES30 ? GLSLDialect::ES300 : GLSLDialect::Core330);
    ShaderProgram program;
    EXPECT_FALSE(library.Build("broken", "void main() { gl_Position = vec4(1.0) }",
                               "out vec4 c; void main() { c = vec4(1.0); }", program, error));
    EXPECT_NE(error.find("vertex"), std::string::npos) << error;
    EXPECT_EQ(library.Get("no_such_shader").Name, "<fallback>");
}

TEST_P(ShaderDialects, TheCameraBlockIsSharedByThePiecesThatNeedItAndChecked) {
    std::string error;
    std::unique_ptr<Window> window = OpenTestWindow(GetParam(), error);
    ASSERT_TRUE(window) << error;
    const GLSLDialect dialect = GetParam() == GLFlavor::ES30 ? GLSLDialect::ES300 : GLSLDialect::Core330;
    // Pieces that include the block (and each other) in a folder of their own.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) /
        (std::string("camera_block_") + (dialect == GLSLDialect::ES300 ? "es" : "core"));
    // The folder has one name per dialect, so the two runs of this test do not write over each
    // other's files. It may remain from an earlier run, hence overwrite_existing in the copy.
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ShaderFolder() / "camera.glsl", folder / "camera.glsl",
                               std::filesystem::copy_options::overwrite_existing);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the library reads it.
    auto write = [&](const char* file, const char* text) { std::ofstream(folder / file) << text; };
    write("tint.glsl", "#include \"camera.glsl\"\nvec3 Tint() { return _LightColor * _AmbientColor; }\n");
    // Reaches camera.glsl twice, directly and through tint.glsl. The block must still be declared
    // once, as a second declaration would not compile. The fragment shader gets it through
    // tint.glsl alone.
    write("both.vert",
          "#include \"camera.glsl\"\n#include \"tint.glsl\"\nlayout(location = 0) in vec3 aPosition;\n"
          "void main() { gl_Position = _ViewProjection * vec4(aPosition + Tint(), 1.0); }\n");
    write("both.frag", "#include \"tint.glsl\"\nout vec4 c;\nvoid main() { c = vec4(Tint(), 1.0); }\n");
    write("loop.glsl", "#include \"loop.glsl\"\n");
    // Apart from the include, both loop stages are valid, so the fallback below can be put down to
    // the self-including piece.
    write("loop.vert", "#include \"loop.glsl\"\nvoid main() { gl_Position = vec4(0.0); }\n");
    write("loop.frag", "out vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    ShaderLibrary library(folder, dialect);
    const ShaderProgram& both = library.Get("both");
    EXPECT_EQ(both.Name, "both");
    EXPECT_TRUE(both.UsesCameraBlock);
    EXPECT_EQ(library.Get("loop").Name, "<fallback>");  // a piece including itself is refused, not followed

    // A block under the renderer's name but of another layout would read garbage: it is refused.
    ShaderProgram program;
    // The source is valid GLSL: its block simply has _ViewProjection as sole member. Failure must
    // therefore come from the layout check, which the error text confirms by naming the block, and
    // program keeps Id 0.
    EXPECT_FALSE(library.Build("other_layout",
                               "layout(std140) uniform CameraBlock { mat4 _ViewProjection; };\n"
                               "layout(location = 0) in vec3 aPosition;\n"
                               "void main() { gl_Position = _ViewProjection * vec4(aPosition, 1.0); }\n",
                               "out vec4 c;\nvoid main() { c = vec4(1.0); }\n", program, error));
    EXPECT_NE(error.find("CameraBlock"), std::string::npos) << error;
    EXPECT_EQ(program.Id, 0u);
}

// The generator supplies the suffix of each test name, which GoogleTest requires to be unique and
// free of punctuation.
INSTANTIATE_TEST_SUITE_P(GL, ShaderDialects, ::testing::Values(GLFlavor::Core33, GLFlavor::ES30), [](const auto& info) {
    return info.param == GLFlavor::ES30 ? std::string("ES30") : std::string("Core33");
});

// In a push map 0.5 means no lean, so this is both the neutral map for the grass and the clear
// colour for the pusher. As a ground tint it halves the texture's colours.
constexpr Rgba GREY{0.5f, 0.5f, 0.5f, 1};

// A single texel gives the same colour at whatever uv a shader samples, so a map's effect does not
// depend on where the blade stands.
std::shared_ptr<ImageTexture> Solid(Rgba c) {
    auto t = std::make_shared<ImageTexture>(1, 1);
    t->SetPixel(0, 0, c);
    t->Apply();
    return t;
}

// Two blades facing the camera at x = -1 and x = +1, standing on the cells (10, 10) and (20, 10) of a
// 128 x 128 grass texture, drawn the way the field draws its grass.
class GrassShaderTest : public GLTest {
protected:
    static constexpr float HEIGHT = 2;
    static constexpr float PIXELS_PER_UNIT = SIZE / (2 * 5 * 0.57735f);  // camera 5 units away, 60 degrees

    void SetUp() override {
        GLTest::SetUp();
        // A fatal assertion in the base SetUp() leaves just that function, so without this check
        // the code below would go on with a fixture that is not ready.
        if (HasFatalFailure()) return;
        target = Target();
        AddCamera({0, 1, -5}, target);
        grassTexture = std::make_shared<ImageTexture>(128, 128, TextureFormat::ARGB32);
        grassTexture->Filter = FilterMode::Point;
        grassTexture->Wrap = WrapMode::Clamp;
        // Pixels are stored row by row, so column 20 of row 10 is index 10 * 128 + 20. Alpha tells
        // whether the cell's grass stands: the second blade has a green cell with alpha 0 and
        // starts out cut.
        std::vector<Rgba> cut(128 * 128, Rgba{0, 0, 0, 0});
        cut[10 * 128 + 10] = {1, 0, 0, 1};
        cut[10 * 128 + 20] = {0, 1, 0, 0};
        grassTexture->SetPixels(cut);
        grassTexture->Apply();

        material = std::make_shared<Material>();
        material->Shader = "grass";
        material->SetTexture("_MainTex", grassTexture);
        material->SetTexture("_PushMap", Solid(GREY));
        material->SetTexture("_ShadowMap", Solid({0, 0, 0, 0}));
        material->SetColor("_Color", Rgba::White());

        auto mesh = std::make_shared<Mesh>();
        std::vector<Vec3> vertices;
        std::vector<Vec2> uvs;
        std::vector<uint32_t> triangles;
        const float w = 0.5f;
        for (int blade = 0; blade < 2; ++blade) {
            const Vec3 b{blade == 0 ? -1.0f : 1.0f, 0, 0};
            const uint32_t first = static_cast<uint32_t>(vertices.size());
            for (Vec3 v :
                 {b - Vec3{w, 0, 0}, b + Vec3{0.25f, HEIGHT, 0.25f}, b + Vec3{w, 0, 0}, b + Vec3{-w, 0, 2 * w}}) {
                vertices.push_back(v);
                // A base a little off the cell centre still finds its own cell.
                uvs.push_back({(blade == 0 ? 10.3f : 19.7f) / 128.0f, 10.2f / 128.0f});
            }
            // Two faces share the left-to-tip edge: left, tip, right in front, then left, back,
            // tip at the side.
            for (uint32_t k : {0u, 1u, 2u, 0u, 3u, 1u}) triangles.push_back(first + k);
        }
        mesh->SetVertices(vertices);
        mesh->SetTriangles(triangles);
        mesh->SetUVs(uvs);
        mesh->SetColors(std::vector<Rgba>(vertices.size(), Rgba::White()));
        grass = scene->CreateObject("Grass");
        grass->AddComponent<MeshFilter>()->Geometry = mesh;
        grass->AddComponent<MeshDrawer>()->SetSharedMaterial(material);
    }

    // Maps a point of the plane z = 0 to a pixel. The camera is at height 1, so (0, 1) lands in
    // the middle of the target. Points behind that plane appear slightly nearer the middle.
    Rgba At(float x, float y) const {
        return target->GetPixel(static_cast<int>(SIZE / 2 + x * PIXELS_PER_UNIT),
                                static_cast<int>(SIZE / 2 + (y - 1) * PIXELS_PER_UNIT));
    }

    std::shared_ptr<RenderTexture> target;
    std::shared_ptr<ImageTexture> grassTexture;
    std::shared_ptr<Material> material;
    SceneObject* grass = nullptr;
};

const Rgba GRASS_BACKGROUND{0.1f, 0.2f, 0.3f, 1};

TEST_F(GrassShaderTest, StandingBladesTakeTheirCellsColourAndCutOnesVanish) {
    Frame();
    EXPECT_TRUE(Near(At(-1, 0.5f), {1, 0, 0, 1}));
    EXPECT_TRUE(Near(At(1, 0.5f), GRASS_BACKGROUND));
    // Regrowing the cell shows the blade at the next frame, with the mesh untouched.
    const uint64_t meshUploads = renderer->Resources().MeshUploads();
    grassTexture->SetPixel(20, 10, {0, 1, 0, 1});
    grassTexture->Apply();
    Frame();
    EXPECT_TRUE(Near(At(1, 0.5f), {0, 1, 0, 1}));
    EXPECT_EQ(renderer->Resources().MeshUploads(), meshUploads);
}

TEST_F(GrassShaderTest, DenseGrassInTheShadowMapDarkensBladeBases) {
    material->SetTexture("_ShadowMap", Solid({0, 0, 0, 1}));  // dense grass all round
    Frame();
    // The blade narrows upwards and leans towards +x, so the upper sample moves from -1 to -0.84.
    // At height 1.5 the blade spans about -0.94 to -0.69.
    const Rgba base = At(-1, 0.05f), top = At(-0.84f, 1.5f);
    EXPECT_LT(base.r, top.r - 0.2f);
    EXPECT_GT(top.r, 0.6f);
}

TEST_F(GrassShaderTest, ThePushSphereBendsTipsAway) {
    Frame();
    EXPECT_TRUE(Near(At(-0.84f, 1.5f), {1, 0, 0, 1}));
    // The sphere's centre is left of the blade, -1.3 against -1, so the tip moves towards +x. The
    // upper sample lies close to the blade's left edge and is uncovered.
    material->SetVector("_PushPos", {-1.3f, 0, 0.25f, 2});
    Frame();
    EXPECT_TRUE(Near(At(-0.84f, 1.5f), GRASS_BACKGROUND));
    EXPECT_TRUE(Near(At(-1, 0.1f), {1, 0, 0, 1}));  // the base stays put
}

TEST_F(GrassShaderTest, ThePushMapBendsTipsAlongItsDirection) {
    // Red holds the x lean and blue the z lean, both centred on 0.5, so this is full lean along +x
    // and none along z.
    material->SetTexture("_PushMap", Solid({1, 0.5f, 0.5f, 1}));  // lean towards +x everywhere
    Frame();
    EXPECT_TRUE(Near(At(-0.84f, 1.5f), GRASS_BACKGROUND));
    EXPECT_TRUE(Near(At(-1, 0.1f), {1, 0, 0, 1}));
}

// A blade grown as the field grows them (its uv is its base over the field's length), alone in view:
// left (-0.5, 0, 0), tip (0.75, 2, 0.25), right (1.5, 0, 0) and back (-0.5, 0, 2), some 5 units from
// the camera. Just right of its left vertex only the face the reduced blade drops is seen; in the
// middle both faces are.
TEST_F(GrassShaderTest, FarFromTheCameraABladeKeepsOnlyTheFaceOverItsRightBackAndTipVertices) {
    constexpr float FIELD = 40;
    grass->SetActive(false);
    const Vec3 b{0.5f, 0, 0};
    const float w = 1;
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices({b - Vec3{w, 0, 0}, b + Vec3{0.25f, HEIGHT, 0.25f}, b + Vec3{w, 0, 0}, b + Vec3{-w, 0, 2 * w}});
    mesh->SetTriangles({0, 1, 2, 0, 3, 1});
    mesh->SetUVs(std::vector<Vec2>(4, Vec2{b.x / FIELD, b.z / FIELD}));
    mesh->SetColors(std::vector<Rgba>(4, Rgba::White()));
    SceneObject* blade = scene->CreateObject("Blade");
    blade->AddComponent<MeshFilter>()->Geometry = mesh;
    blade->AddComponent<MeshDrawer>()->SetSharedMaterial(material);
    // 0.5 / 40 * 128 is 1.6, and the nearest cell is 2. Column 1 stays cut, so rounding down would
    // make the blade vanish.
    grassTexture->SetPixel(2, 0, {1, 0, 0, 1});  // the blade's cell: column 2, row 0
    grassTexture->Apply();

    struct Case {
        const char* name;
        float fieldLength, reducedFrom, reducedAt;
        bool leftFace;
    };
    // The blade is about 5 units away: short of a band from 10 to 20, past one from 1 to 2. A zero
    // field length or an empty band must leave the blade whole.
    const Case cases[] = {
        {"nearer than the band", FIELD, 10, 20, true},
        {"beyond the band", FIELD, 1, 2, false},
        {"beyond the band, field length unknown", 0, 1, 2, true},
        {"no band", FIELD, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        material->SetNumber("_FieldLength", c.fieldLength);
        material->SetNumber("_ReducedFrom", c.reducedFrom);
        material->SetNumber("_ReducedAt", c.reducedAt);
        Frame();
        // The back vertex, 2 units deeper, appears at about (-0.36, 0.29), so the kept face's
        // lower edge passes above this sample. With the front face gone, the background shows.
        EXPECT_TRUE(Near(At(-0.3f, 0.1f), c.leftFace ? Rgba{1, 0, 0, 1} : GRASS_BACKGROUND));
        EXPECT_TRUE(Near(At(0.6f, 1.0f), {1, 0, 0, 1}));
    }
}

using FieldShaderTest = GLTest;

TEST_F(FieldShaderTest, TheGroundShowsItsMappedTextureOrAFlatColour) {
    auto target = Target();
    AddCamera({0, 0, -1}, target);
    auto halves = std::make_shared<ImageTexture>(2, 1);
    halves->Filter = FilterMode::Point;
    halves->SetPixel(0, 0, {1, 0, 0, 1});
    halves->SetPixel(1, 0, {0, 1, 0, 1});
    halves->Apply();
    auto ground = MakeMaterial("ground", GREY);
    ground->SetTexture("_MainTex", halves);
    ground->SetColor("_GrassColor", {0, 0, 0, 0});
    AddPanel({0, 0, 0}, {4, 1, 4}, ground);
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 4, SIZE / 2), {0.5f, 0, 0, 1}));
    EXPECT_TRUE(Near(target->GetPixel(SIZE * 3 / 4, SIZE / 2), {0, 0.5f, 0, 1}));

    // Scale and offset turn u into 0.5 * u + 0.5, which stays within the right, green half of the
    // texture, so the left of the panel turns green.
    ground->SetTextureScale("_MainTex", {0.5f, 1});
    ground->SetTextureOffset("_MainTex", {0.5f, 0});
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 4, SIZE / 2), {0, 0.5f, 0, 1}));

    // Alpha 1 replaces the mapped texture with this flat colour, untouched by the grey tint; the
    // alpha 0 set earlier let the texture through.
    ground->SetColor("_GrassColor", {0.2f, 0.4f, 0.9f, 1});
    Frame();
    EXPECT_TRUE(Near(target->GetPixel(SIZE / 4, SIZE / 2), {0.2f, 0.4f, 0.9f, 1}));
    EXPECT_TRUE(Near(target->GetPixel(SIZE * 3 / 4, SIZE / 2), {0.2f, 0.4f, 0.9f, 1}));
}

TEST_F(FieldShaderTest, APusherDrawsOutwardLeanAndItsMotionIntoThePushMap) {
    auto pushMap = std::make_shared<RenderTexture>(SIZE, SIZE);
    // Pitched 90 degrees to look straight down, so +x is to the right in the map and +z is up.
    Camera* camera = AddCamera({0, 5, 0}, pushMap, CameraClear::SolidColor, Quat::Euler(90, 0, 0));
    camera->BackgroundColor = GREY;
    auto pusher = std::make_shared<Material>();
    pusher->Shader = "pusher";
    SceneObject* quad = scene->CreateObject("Pusher");
    quad->GetTransform().SetLocalScale({4, 1, 4});
    quad->AddComponent<MeshFilter>()->Geometry = Mesh::Quad();
    quad->AddComponent<MeshDrawer>()->SetSharedMaterial(pusher);
    Frame();
    const int c = SIZE / 2, off = SIZE / 10;
    const Rgba east = pushMap->GetPixel(c + off, c), north = pushMap->GetPixel(c, c + off);
    EXPECT_GT(east.r, 0.6f);
    EXPECT_NEAR(east.b, 0.5f, 0.05f);
    EXPECT_GT(north.b, 0.6f);
    EXPECT_NEAR(north.r, 0.5f, 0.05f);
    EXPECT_TRUE(Near(pushMap->GetPixel(1, 1), GREY));

    pusher->SetVector("_Velocity", {0, 0, -0.3f, 0});  // moving towards -z sweeps the grass that way
    Frame();
    // Read one pixel from the centre, where the outward lean is small and the motion decides the
    // result.
    EXPECT_LT(pushMap->GetPixel(c + 1, c).b, 0.2f);
}

TEST_F(FieldShaderTest, TheGrassShadowDarkensWhereGrassStands) {
    auto target = Target();
    Camera* camera = AddCamera({0, 0, -1}, target);
    camera->BackgroundColor = Rgba::White();
    auto alpha = std::make_shared<ImageTexture>(2, 1);
    alpha->Filter = FilterMode::Point;
    alpha->SetPixel(0, 0, {0, 0, 0, 1});
    alpha->SetPixel(1, 0, {0, 0, 0, 0});
    alpha->Apply();
    auto shadow = MakeMaterial("grass_shadow", {0, 0, 0, 0.4f});
    shadow->Transparent = true;
    shadow->SetTexture("_MainTex", alpha);
    AddPanel({0, 0, 0}, {4, 1, 4}, shadow);
    Frame();
    // Black at alpha 0.4 blended over white leaves 1 - 0.4 = 0.6 where the texture's alpha is 1.
    // Where it is 0, the white stays.
    EXPECT_TRUE(NearRgb(target->GetPixel(SIZE / 4, SIZE / 2), {0.6f, 0.6f, 0.6f, 1}));
    EXPECT_TRUE(NearRgb(target->GetPixel(SIZE * 3 / 4, SIZE / 2), Rgba::White()));
}

}  // namespace
}  // namespace mf
