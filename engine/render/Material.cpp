#include "engine/render/Material.h"

namespace mf {

namespace {
template <class List>
auto* FindByName(List& list, std::string_view name) {
    for (auto& p : list)
        if (p.name == name) return &p;
    return static_cast<decltype(&list[0])>(nullptr);
}
}  // namespace

std::shared_ptr<Material> Material::Copy() const {
    auto m = std::make_shared<Material>(*this);
    m->SetPath("");
    return m;
}

MaterialTexture& Material::TextureSlot(std::string_view name) {
    if (auto* t = FindByName(textures, name)) return *t;
    textures.push_back({std::string(name), nullptr, {1, 1}, {0, 0}});
    return textures.back();
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    TextureSlot(name).texture = std::move(texture);
    ++_version;
}

Texture* Material::GetTexture(std::string_view name) const {
    auto* t = FindByName(textures, name);
    return t ? t->texture.get() : nullptr;
}

void Material::SetTextureScale(std::string_view name, Vec2 scale) {
    TextureSlot(name).scale = scale;
    ++_version;
}

void Material::SetTextureOffset(std::string_view name, Vec2 offset) {
    TextureSlot(name).offset = offset;
    ++_version;
}

Vec2 Material::GetTextureScale(std::string_view name) const {
    auto* t = FindByName(textures, name);
    return t ? t->scale : Vec2{1, 1};
}

Vec2 Material::GetTextureOffset(std::string_view name) const {
    auto* t = FindByName(textures, name);
    return t ? t->offset : Vec2{0, 0};
}

void Material::SetColor(std::string_view name, Rgba value) {
    if (auto* c = FindByName(colors, name))
        c->value = value;
    else
        colors.push_back({std::string(name), value});
    ++_version;
}

Rgba Material::GetColor(std::string_view name) const {
    auto* c = FindByName(colors, name);
    return c ? c->value : Rgba::White();
}

void Material::SetVector(std::string_view name, Vec4 value) {
    if (auto* v = FindByName(vectors, name))
        v->value = value;
    else
        vectors.push_back({std::string(name), value});
    ++_version;
}

Vec4 Material::GetVector(std::string_view name) const {
    auto* v = FindByName(vectors, name);
    return v ? v->value : Vec4{};
}

void Material::SetNumber(std::string_view name, float value) {
    if (auto* f = FindByName(floats, name))
        f->value = value;
    else
        floats.push_back({std::string(name), value});
    ++_version;
}

float Material::GetNumber(std::string_view name) const {
    auto* f = FindByName(floats, name);
    return f ? f->value : 0.0f;
}

bool Material::HasProperty(std::string_view name) const {
    return FindByName(textures, name) || FindByName(colors, name) || FindByName(vectors, name) ||
           FindByName(floats, name);
}

MF_REFLECT_STRUCT(MaterialTexture) {
    MF_FIELD(name);
    MF_FIELD(texture);
    MF_FIELD(scale);
    MF_FIELD(offset);
}
MF_REFLECT_STRUCT(MaterialColor) {
    MF_FIELD(name);
    MF_FIELD(value);
}
MF_REFLECT_STRUCT(MaterialVector) {
    MF_FIELD(name);
    MF_FIELD(value);
}
MF_REFLECT_STRUCT(MaterialFloat) {
    MF_FIELD(name);
    MF_FIELD(value);
}
MF_REFLECT(Material) {
    MF_FIELD(shader);
    MF_FIELD(transparent);
    MF_FIELD(renderOrder);
    MF_FIELD(textures);
    MF_FIELD(colors);
    MF_FIELD(vectors);
    MF_FIELD(floats);
}

}  // namespace mf
