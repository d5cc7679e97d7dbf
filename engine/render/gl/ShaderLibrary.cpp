#include "engine/render/gl/ShaderLibrary.h"

#include <fstream>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/GLApi.h"

namespace mf {

namespace {

// Has no version line because Build puts the preamble in front. Its uniforms are built-in names,
// so a mesh whose shader failed is still drawn in its place.
constexpr std::string_view FALLBACK_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 _ObjectToWorld;
uniform mat4 _ViewProjection;
void main() { gl_Position = _ViewProjection * (_ObjectToWorld * vec4(aPosition, 1.0)); }
)";

// Opaque magenta, so a failed shader stands out on screen.
constexpr std::string_view FALLBACK_FRAGMENT = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0, 0.0, 1.0, 1.0); }
)";

struct BuiltinName {
    std::string_view Name;
    BuiltinUniform Builtin;
};

// Matching is by name and comes before the tests of type, so a uniform with one of these names is
// not offered to materials.
constexpr BuiltinName BUILTINS[] = {
    {"_ObjectToWorld", BuiltinUniform::ObjectToWorld},
    {"_ViewProjection", BuiltinUniform::ViewProjection},
    {"_NormalMatrix", BuiltinUniform::NormalMatrix},
    {"_CameraPosition", BuiltinUniform::CameraPosition},
    {"_LightDirection", BuiltinUniform::LightDirection},
    {"_LightColor", BuiltinUniform::LightColor},
    {"_AmbientColor", BuiltinUniform::AmbientColor},
    {"_Time", BuiltinUniform::Time},
    {"_Pass", BuiltinUniform::Pass},
    {"_LightCount", BuiltinUniform::LightCount},
    {"_LightPosition", BuiltinUniform::LightPosition},
    {"_LightColors", BuiltinUniform::LightColors},
    {"_LightSpot", BuiltinUniform::LightSpot},
};

// The suffix must leave something in front: _ST alone does not match, which keeps property names
// cut from a suffix from being empty.
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() > suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// False means the file could not be opened; an empty file gives empty text and true.
bool ReadText(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// The vertex stage of every copy. The renderer draws one triangle over the whole target, its corners
// already in clip space and its uv running 0..1 over the target, so the stage only applies the source
// texture's scale and offset.
constexpr std::string_view BLIT_VERTEX = R"(layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;
uniform vec4 _MainTex_ST;
out vec2 vUV;
void main() {
    vUV = aUV * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = vec4(aPosition.xy, 0.0, 1.0);
}
)";

// How deep shared pieces may include each other (a piece that includes itself stops here).
constexpr int MAX_INCLUDE_DEPTH = 4;

// Replaces every line `#include "file"` with that file from the shader folder, or with the engine's
// own piece of that name; the included text's own includes are expanded in turn. A piece that
// several others include guards itself with #ifndef.
bool ExpandIncludes(const std::filesystem::path& folder, std::string& text, std::string& error, int depth = 0) {
    // Matches only at the very start of a line with this exact spacing; an indented directive
    // passes through to the compiler as it is.
    constexpr std::string_view DIRECTIVE = "#include \"";
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        if (line.substr(0, DIRECTIVE.size()) == DIRECTIVE) {
            const size_t close = line.find('"', DIRECTIVE.size());
            const std::string file(line.substr(DIRECTIVE.size(), close - DIRECTIVE.size()));
            std::string included;
            if (file == ShaderLibrary::BLIT_VERTEX_INCLUDE) {
                included = BLIT_VERTEX;
            } else if (close == std::string_view::npos || !ReadText(folder / file, included)) {
                error = "cannot include " + file;
                return false;
            }
            // The shader itself is depth 0, and pieces at depths 1 to 3 are expanded; an include
            // inside a piece at depth 3 fails here.
            if (depth + 1 >= MAX_INCLUDE_DEPTH) {
                error = "includes nested too deep at " + file;
                return false;
            }
            if (!ExpandIncludes(folder, included, error, depth + 1)) return false;
            out += included;
            // Expanded text already ends in a newline, so this adds a blank line. A three-line
            // piece replaces its directive with four lines, and compiler messages for the lines
            // after it run three higher than in the file.
            out += '\n';
        } else {
            out += line;
            out += '\n';
        }
        at = end + 1;
    }
    // Replaced only on success, so a failed call leaves the caller's text as it was.
    text = std::move(out);
    return true;
}

// Passing explicit lengths means the two views need not end in a zero byte. The preamble goes
// first because GLSL wants the version line ahead of other code. On failure the shader is deleted
// and 0 returned, with the log in error.
unsigned CompileStage(GLenum stage, std::string_view preamble, std::string_view source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    const GLchar* parts[] = {preamble.data(), source.data()};
    const GLint lengths[] = {static_cast<GLint>(preamble.size()), static_cast<GLint>(source.size())};
    glShaderSource(shader, 2, parts, lengths);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = (stage == GL_VERTEX_SHADER ? "vertex stage: " : "fragment stage: ") + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Ties the program's camera block, if it has one, to the binding the renderer fills; false (with
// `error`) when the block is not the layout the renderer writes.
bool BindCameraBlock(ShaderProgram& p, std::string& error) {
    const GLuint index = glGetUniformBlockIndex(p.Id, CAMERA_BLOCK_NAME);
    if (index == GL_INVALID_INDEX) return true;  // the program uses none of it
    GLint size = 0;
    glGetActiveUniformBlockiv(p.Id, index, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
    // With another size, the shader would not read its members where the renderer writes them, so
    // the program is refused before use.
    if (size != static_cast<GLint>(sizeof(CameraBlockData))) {
        error = fmt::format("{} is {} bytes, the renderer writes {} (declare it as camera.glsl does)",
                            CAMERA_BLOCK_NAME, size, sizeof(CameraBlockData));
        return false;
    }
    glUniformBlockBinding(p.Id, index, CAMERA_BLOCK_BINDING);
    p.UsesCameraBlock = true;
    return true;
}

// Sorts every active uniform into what the renderer sets and what the material supplies.
void ReflectUniforms(ShaderProgram& p) {
    GLint count = 0;
    glGetProgramiv(p.Id, GL_ACTIVE_UNIFORMS, &count);
    // glUniform1i below writes to the program in use, so this one must be current during the loop.
    glUseProgram(p.Id);
    for (GLint i = 0; i < count; ++i) {
        char buffer[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.Id, static_cast<GLuint>(i), sizeof buffer, &length, &size, &type, buffer);
        std::string_view name(buffer, static_cast<size_t>(length));
        // GL reports an array as name[0]; cutting those three characters lets _LightPosition[0]
        // match its table entry. The location is still looked up with the full reported name.
        if (EndsWith(name, "[0]")) name.remove_suffix(3);
        ShaderUniform u;
        u.Location = glGetUniformLocation(p.Id, buffer);
        if (u.Location < 0) continue;  // a member of a uniform block: the block's writer sets it
        for (const BuiltinName& b : BUILTINS)
            if (b.Name == name) u.Builtin = b.Builtin;
        if (u.Builtin != BuiltinUniform::None) {
            u.Origin = ShaderUniform::Source::Builtin;
        } else if (type == GL_SAMPLER_2D) {
            u.Origin = ShaderUniform::Source::Texture;
            u.Property = name;
            // Units are handed out in the order samplers are met: 0, then 1. The value stays in
            // the program, so it is set once and the texture only has to be bound to that unit.
            u.TextureUnit = p.TextureUnits++;
            glUniform1i(u.Location, u.TextureUnit);
        } else if (type == GL_FLOAT_VEC4 && EndsWith(name, "_ST")) {
            // This test and the next must precede the plain vec4 case, which would take both as
            // material vectors. Cutting the suffix names the texture: _MainTex_ST and
            // _MainTex_PixelSize both give _MainTex.
            u.Origin = ShaderUniform::Source::TextureScaleOffset;
            u.Property = name.substr(0, name.size() - 3);
        } else if (type == GL_FLOAT_VEC4 && EndsWith(name, "_PixelSize")) {
            u.Origin = ShaderUniform::Source::PixelSize;
            u.Property = name.substr(0, name.size() - 10);
        } else if (type == GL_FLOAT_VEC4) {
            u.Origin = ShaderUniform::Source::Vector;
            u.Property = name;
            // Color needs its own test because EndsWith rejects a name equal to the suffix.
            u.DefaultWhite = EndsWith(name, "Color") || name == "Color";
        } else if (type == GL_FLOAT) {
            u.Origin = ShaderUniform::Source::Float;
            u.Property = name;
        } else if (type == GL_INT) {
            u.Origin = ShaderUniform::Source::Int;
            u.Property = name;
        } else {
            continue;  // a type no material property maps to: left at its default
        }
        p.Uniforms.push_back(std::move(u));
    }
    glUseProgram(0);
}

}  // namespace

ShaderLibrary::ShaderLibrary(std::filesystem::path folder, GLSLDialect dialect)
    : _folder(std::move(folder)), _dialect(dialect) {}

ShaderLibrary::~ShaderLibrary() {
    for (auto& [name, program] : _programs)
        if (program.Id) glDeleteProgram(program.Id);
    for (auto& [name, program] : _variants)
        if (program.Id) glDeleteProgram(program.Id);
}

std::string_view ShaderLibrary::BlitVertexSource() { return BLIT_VERTEX; }

std::string_view ShaderLibrary::Preamble(GLSLDialect dialect) {
    if (dialect == GLSLDialect::ES300)
        return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n#line 1\n";
    return "#version 330 core\n#line 1\n";
}

// Failure paths delete the GL objects made so far and leave the reason in error. out is written
// only once linking succeeds, and emptied again if the camera block is refused.
bool ShaderLibrary::Build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource,
                          ShaderProgram& out, std::string& error) const {
    std::string_view preamble = Preamble(_dialect);
    unsigned vs = CompileStage(GL_VERTEX_SHADER, preamble, vertexSource, error);
    if (!vs) return false;
    unsigned fs = CompileStage(GL_FRAGMENT_SHADER, preamble, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The shaders are still attached, so GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error = "link: " + log;
        glDeleteProgram(program);
        return false;
    }
    out = {};
    out.Id = program;
    out.Name = name;
    if (!BindCameraBlock(out, error)) {
        glDeleteProgram(program);
        out = {};
        return false;
    }
    ReflectUniforms(out);
    return true;
}

const ShaderProgram& ShaderLibrary::Fallback() { return GetBuiltin("<fallback>", FALLBACK_VERTEX, FALLBACK_FRAGMENT); }

// A failed program is returned with Id 0 rather than swapped for the fallback: Fallback itself is
// built here, so swapping would recurse. Once a name is stored, sources passed later under it are
// ignored.
const ShaderProgram& ShaderLibrary::GetBuiltin(std::string_view name, std::string_view vertexSource,
                                               std::string_view fragmentSource) {
    if (auto it = _programs.find(name); it != _programs.end()) return it->second;
    ShaderProgram program;
    std::string error;
    if (!Build(name, vertexSource, fragmentSource, program, error))
        Log().error("built-in shader {} does not compile: {}", name, error);
    return _programs.emplace(std::string(name), std::move(program)).first->second;
}

// Includes resolve against the library folder even when the name contains a subfolder.
bool ShaderLibrary::ReadStages(std::string_view name, std::string& vertex, std::string& fragment) const {
    std::string error;
    const std::filesystem::path base = _folder / std::string(name);
    if (!ReadText(base.string() + ".vert", vertex) || !ReadText(base.string() + ".frag", fragment)) {
        Log().error("shader {} not found: expected {}.vert and {}.frag", name, base.string(), base.string());
        return false;
    }
    if (!ExpandIncludes(_folder, vertex, error) || !ExpandIncludes(_folder, fragment, error)) {
        Log().error("shader {}: {}", name, error);
        return false;
    }
    return true;
}

bool ShaderLibrary::CallsEffectLights(std::string_view name) const {
    // The stage files themselves, not the pieces they include: every surface includes lighting.glsl
    // for its sun, few light by the effect lights.
    const std::filesystem::path base = _folder / std::string(name);
    for (const char* stage : {".vert", ".frag"}) {
        std::string text;
        if (!ReadText(base.string() + stage, text)) return false;
        if (text.find("EffectLights(") != std::string::npos || text.find("Lighting(") != std::string::npos) return true;
    }
    return false;
}

const ShaderProgram* ShaderLibrary::GetVariant(const ShaderProgram& program, ShaderVariant variant) {
    if (program.Variant & variant) return &program;
    const uint64_t key = static_cast<uint64_t>(program.Id) << 32 | variant;
    if (auto it = _variantOf.find(key); it != _variantOf.end()) return it->second;
    const ShaderProgram* found = nullptr;
    if (program.Id && program.FromFiles) {
        const unsigned bits = program.Variant | variant;
        std::string name = program.Name + '#' + std::to_string(bits);
        auto stored = _variants.find(name);
        if (stored == _variants.end()) {
            std::string vertex, fragment, error, defines;
            ShaderProgram built;
            // Each define must mean something to the stages, or the variant would only repeat the shader.
            bool meant = ReadStages(program.Name, vertex, fragment);
            if (meant && (bits & VARIANT_INSTANCED)) {
                meant = vertex.find("INSTANCED") != std::string::npos;
                defines += "#define INSTANCED\n";
            }
            if (meant && (bits & VARIANT_NO_EFFECT_LIGHTS)) {
                meant = CallsEffectLights(program.Name);
                defines += "#define NO_EFFECT_LIGHTS\n";
            }
            if (meant && !Build(program.Name, defines + vertex, defines + fragment, built, error))
                Log().error("shader {} does not compile with {}: {}", program.Name, defines, error);
            built.FromFiles = true;
            built.Variant = bits;
            // A shader without the variant keeps an empty entry, so it is tried only once.
            stored = _variants.emplace(std::move(name), std::move(built)).first;
        }
        if (stored->second.Id) found = &stored->second;
    }
    _variantOf.emplace(key, found);
    return found;
}

const ShaderProgram* ShaderLibrary::GetInstanced(const ShaderProgram& base) {
    return GetVariant(base, VARIANT_INSTANCED);
}

const ShaderProgram& ShaderLibrary::WithoutEffectLights(const ShaderProgram& program) {
    const ShaderProgram* variant = GetVariant(program, VARIANT_NO_EFFECT_LIGHTS);
    return variant ? *variant : program;
}

const ShaderProgram& ShaderLibrary::Get(std::string_view name) {
    if (auto it = _programs.find(name); it != _programs.end()) return it->second.Id ? it->second : Fallback();
    std::string vertex, fragment, error;
    ShaderProgram program;
    if (ReadStages(name, vertex, fragment) && !Build(name, vertex, fragment, program, error))
        Log().error("shader {} does not compile: {}", name, error);
    program.FromFiles = true;
    // A failed shader keeps an empty entry, so it is reported once and not rebuilt every frame.
    const ShaderProgram& stored = _programs.emplace(std::string(name), std::move(program)).first->second;
    return stored.Id ? stored : Fallback();
}

}  // namespace mf
