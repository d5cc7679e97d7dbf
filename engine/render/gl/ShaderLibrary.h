// Shader programs by name. A shader `<name>` is the pair assets/shaders/<name>.vert and .frag, written
// once in the GLSL subset that OpenGL 3.3 core and OpenGL ES 3.0 share: no #version line (the loader
// prepends it, and default precisions for ES), `layout(location = n) in` vertex inputs, `in`/`out`
// between stages, one `out vec4` colour from the fragment stage and texture() for sampling. A line
// `#include "file.glsl"` pastes a shared piece from the same folder (pieces may include pieces);
// `#include "blit_vertex.glsl"` pastes the engine's own vertex stage of copies (the one the plain copy
// uses), for the vertex stage of a shader that materials copy through.
//
// Vertex inputs: 0 position (vec3), 1 normal (vec3), 2 uv (vec2), 3 colour (vec4).
//
// A vertex stage that mentions INSTANCED also gets a variant built with `#define INSTANCED`, in which
// the renderer draws many copies of one mesh and material at once: 4..7 mat4 aObjectToWorld and
// 8..10 mat3 aNormalMatrix and 11 vec4 aInstanceColor (the material's _Color) come per copy instead of
// the uniforms; the fragment stage is built with the same define.
//
// A shader whose own stage files call Lighting or EffectLights (lighting.glsl) also gets a variant
// built with `#define NO_EFFECT_LIGHTS`, which leaves the effect lights out. The renderer draws
// with it whatever no lit effect light reaches: a software rasteriser pays for the light loop on every
// pixel even when no light is lit. Variants combine (instanced without effect lights).
//
// Uniforms the renderer sets itself:
//   per camera pass, in the std140 block CameraBlock of camera.glsl (include it; the renderer writes
//   CameraBlockData once per pass and binds it to CAMERA_BLOCK_BINDING): mat4 _ViewProjection,
//   vec3 _CameraPosition, float _Time (game seconds), vec3 _LightDirection (towards the sun),
//   vec3 _LightColor, vec3 _AmbientColor, int _LightCount with vec4 _LightPosition[4] (xyz, range),
//   vec4 _LightColors[4] (rgb x intensity) and vec4 _LightSpot[4] (direction, cosine of the half
//   cone; -2 for point lights). A program that declares any of these as plain uniforms instead gets
//   them draw by draw, as before the block;
//   per draw (declare only those you use): mat4 _ObjectToWorld, mat3 _NormalMatrix (object to
//   world, for normals), int _Pass (the pass of a copy through a material).
// Every other uniform is a material property of the same name:
//   sampler2D X      the texture X (white when the material has none),
//   vec4 X_ST        X's scale (xy) and offset (zw),
//   vec4 X_PixelSize (1 / width, 1 / height, width, height) of X,
//   vec4 X           the colour X, else the vector X; missing: white for names ending in "Color",
//                    zero otherwise,
//   float X / int X  the float X (0 when missing).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mf {

enum class GLSLDialect { Core330, ES300 };

enum class BuiltinUniform {
    None,
    ObjectToWorld,
    ViewProjection,
    NormalMatrix,
    CameraPosition,
    LightDirection,
    LightColor,
    AmbientColor,
    Time,
    Pass,
    LightCount,
    LightPosition,
    LightColors,
    LightSpot,
};

// The camera block as std140 lays it out: what camera.glsl declares, member for member.
struct CameraBlockData {
    float ViewProjection[16];
    float CameraPosition[3];
    float Time;
    float LightDirection[3];
    int32_t LightCount;
    float LightColor[3];
    float Pad0;
    float AmbientColor[3];
    float Pad1;
    float LightPosition[16];
    float LightColors[16];
    float LightSpot[16];
};
static_assert(sizeof(CameraBlockData) == 320, "std140 layout of CameraBlock");

inline constexpr const char* CAMERA_BLOCK_NAME = "CameraBlock";
inline constexpr unsigned CAMERA_BLOCK_BINDING = 0;

struct ShaderUniform {
    enum class Source { Builtin, Texture, TextureScaleOffset, PixelSize, Vector, Float, Int };
    Source Origin = Source::Builtin;
    BuiltinUniform Builtin = BuiltinUniform::None;
    // The material property it reads (for _ST and _PixelSize, the texture's name).
    std::string Property;
    int Location = -1;
    int TextureUnit = -1;       // samplers
    bool DefaultWhite = false;  // vectors: the value when the material lacks the property
};

// The defines a shader's variant is built with, one bit each.
enum ShaderVariant : unsigned {
    VARIANT_INSTANCED = 1u << 0,
    VARIANT_NO_EFFECT_LIGHTS = 1u << 1,
};

struct ShaderProgram {
    unsigned Id = 0;
    std::string Name;
    std::vector<ShaderUniform> Uniforms;
    int TextureUnits = 0;
    bool UsesCameraBlock = false;  // reads CameraBlock (bound to CAMERA_BLOCK_BINDING)
    bool FromFiles = false;        // a shader of the folder (only those have variants)
    unsigned Variant = 0;          // the ShaderVariant bits it was built with
};

class ShaderLibrary {
public:
    ShaderLibrary(std::filesystem::path folder, GLSLDialect dialect);
    ~ShaderLibrary();
    ShaderLibrary(const ShaderLibrary&) = delete;
    ShaderLibrary& operator=(const ShaderLibrary&) = delete;

    // The program of a shader, built on first use. A shader that is missing or does not compile is
    // reported once and drawn with a loud magenta stand-in.
    const ShaderProgram& Get(std::string_view name);
    // The instanced variant of a program Get returned, or nullptr when its vertex stage has none.
    const ShaderProgram* GetInstanced(const ShaderProgram& base);
    // The variant of a program (plain or instanced) without the effect lights, or the program itself
    // when its shader has no such variant.
    const ShaderProgram& WithoutEffectLights(const ShaderProgram& program);
    // Builds a program from source text without a #version line; false with `error` on failure.
    bool Build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource,
               ShaderProgram& out, std::string& error) const;
    // A program made from source text that belongs to the engine rather than to assets/shaders.
    const ShaderProgram& GetBuiltin(std::string_view name, std::string_view vertexSource,
                                    std::string_view fragmentSource);

    // What the loader puts in front of every stage.
    static std::string_view Preamble(GLSLDialect dialect);
    // The vertex stage of every copy (Graphics::Blit), plain or through a material; shader files take
    // it with an include of BLIT_VERTEX_INCLUDE.
    static std::string_view BlitVertexSource();
    static constexpr std::string_view BLIT_VERTEX_INCLUDE = "blit_vertex.glsl";

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    const ShaderProgram& Fallback();
    // Reads a shader's two stages with their includes expanded; false (reported) when it cannot.
    bool ReadStages(std::string_view name, std::string& vertex, std::string& fragment) const;
    // Whether the stage files of a shader light by the effect lights (not through an included piece).
    bool CallsEffectLights(std::string_view name) const;
    // `program` built with `variant` added to its own bits, or nullptr when its shader has none.
    const ShaderProgram* GetVariant(const ShaderProgram& program, ShaderVariant variant);

    std::filesystem::path _folder;
    GLSLDialect _dialect;
    std::unordered_map<std::string, ShaderProgram, NameHash, std::equal_to<>> _programs;
    // Every variant once, by shader name and bits, however it was reached.
    std::unordered_map<std::string, ShaderProgram> _variants;
    // What GetVariant answered, by the program's id (high bits) and the variant asked for: a frame
    // looks variants up without building a name.
    std::unordered_map<uint64_t, const ShaderProgram*> _variantOf;
};

}  // namespace mf
