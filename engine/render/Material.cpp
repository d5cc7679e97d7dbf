/*
 * Keeps a material's named properties in one list per kind, searched from the front by exact name.
 * Setters overwrite an entry or append a new one and then raise the version; getters add nothing
 * and answer with a default when the name is absent. A texture's image, scale and offset share one
 * slot, so they can be set in any order.
 */
#include "engine/render/Material.h"

namespace mf {

namespace {
template <class List>
auto* FindByName(List& list, std::string_view name) {
    // The result points into the vector, so it holds only until an entry is added to that list.
    for (auto& p : list)
        if (p.Name == name) return &p;
    // The null needs the same type as &p, const or not, for the return type to be deduced;
    // decltype does not evaluate list[0], so an empty list is fine.
    return static_cast<decltype(&list[0])>(nullptr);
}
}  // namespace

std::shared_ptr<Material> Material::Copy() const {
    // The property lists are duplicated but the textures are shared with the source. The version
    // is copied too, so equal versions do not mean the same material.
    auto m = std::make_shared<Material>(*this);
    m->SetPath("");
    return m;
}

MaterialTexture& Material::TextureSlot(std::string_view name) {
    if (auto* t = FindByName(_textures, name)) return *t;
    _textures.push_back({std::string(name), nullptr, {1, 1}, {0, 0}});
    return _textures.back();
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    TextureSlot(name).Image = std::move(texture);
    ++_version;
}

Texture* Material::GetTexture(std::string_view name) const {
    auto* t = FindByName(_textures, name);
    // Null means either no such slot or a slot without an image, as when only its scale was set.
    // The material keeps ownership.
    return t ? t->Image.get() : nullptr;
}

void Material::SetTextureScale(std::string_view name, Vec2 scale) {
    TextureSlot(name).Scale = scale;
    ++_version;
}

void Material::SetTextureOffset(std::string_view name, Vec2 offset) {
    TextureSlot(name).Offset = offset;
    ++_version;
}

Vec2 Material::GetTextureScale(std::string_view name) const {
    auto* t = FindByName(_textures, name);
    return t ? t->Scale : Vec2{1, 1};
}

Vec2 Material::GetTextureOffset(std::string_view name) const {
    auto* t = FindByName(_textures, name);
    return t ? t->Offset : Vec2{0, 0};
}

void Material::SetColor(std::string_view name, Rgba value) {
    if (auto* c = FindByName(_colors, name))
        c->Value = value;
    else
        _colors.push_back({std::string(name), value});
    ++_version;
}

Rgba Material::GetColor(std::string_view name) const {
    auto* c = FindByName(_colors, name);
    return c ? c->Value : Rgba::White();
}

void Material::SetVector(std::string_view name, Vec4 value) {
    if (auto* v = FindByName(_vectors, name))
        v->Value = value;
    else
        _vectors.push_back({std::string(name), value});
    ++_version;
}

Vec4 Material::GetVector(std::string_view name) const {
    auto* v = FindByName(_vectors, name);
    return v ? v->Value : Vec4{};
}

void Material::SetNumber(std::string_view name, float value) {
    if (auto* f = FindByName(_floats, name))
        f->Value = value;
    else
        _floats.push_back({std::string(name), value});
    ++_version;
}

float Material::GetNumber(std::string_view name) const {
    auto* f = FindByName(_floats, name);
    return f ? f->Value : 0.0f;
}

bool Material::HasProperty(std::string_view name) const {
    // The kinds do not share a namespace: one name may be both a colour and a float.
    return FindByName(_textures, name) || FindByName(_colors, name) || FindByName(_vectors, name) ||
           FindByName(_floats, name);
}

MF_REFLECT_STRUCT(MaterialTexture) {
    MF_FIELD(Name);
    MF_FIELD(Image);
    MF_FIELD(Scale);
    MF_FIELD(Offset);
}
MF_REFLECT_STRUCT(MaterialColor) {
    MF_FIELD(Name);
    MF_FIELD(Value);
}
MF_REFLECT_STRUCT(MaterialVector) {
    MF_FIELD(Name);
    MF_FIELD(Value);
}
MF_REFLECT_STRUCT(MaterialFloat) {
    MF_FIELD(Name);
    MF_FIELD(Value);
}
MF_REFLECT(Material) {
    MF_FIELD(Shader);
    MF_FIELD(Transparent);
    MF_FIELD(RenderOrder);
    MF_FIELD(_textures);
    MF_FIELD(_colors);
    MF_FIELD(_vectors);
    MF_FIELD(_floats);
}

}  // namespace mf
