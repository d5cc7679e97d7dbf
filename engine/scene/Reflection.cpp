#include "engine/scene/Reflection.h"

#include "engine/scene/Asset.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Response.h"
#include "engine/scene/SceneObject.h"

namespace mf {

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const MethodInfo& m : methods)
        if (m.name == methodName) return &m;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    if (this == &other) return true;
    for (const TypeInfo* b : bases)
        if (b == &other) return true;
    return false;
}

Argument Argument::Of(Component* v) {
    Argument a;
    a.kind = Kind::Component;
    a.componentValue = v;
    return a;
}

const char* ArgumentKindName(Argument::Kind kind) {
    switch (kind) {
        case Argument::Kind::None: return "none";
        case Argument::Kind::Int: return "int";
        case Argument::Kind::Bool: return "bool";
        case Argument::Kind::Float: return "float";
        case Argument::Kind::String: return "string";
        case Argument::Kind::Component: return "component";
    }
    return "?";
}

static void RemapField(const FieldType& type, void* field, const RefMap& map) {
    switch (type.kind) {
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::Response: type.remap(field, map); break;
        case FieldKind::Struct:
            for (const FieldInfo& f : type.refType->fields) RemapField(*f.type, f.access(field), map);
            break;
        case FieldKind::List: {
            FieldKind e = type.element->kind;
            if (e == FieldKind::ObjectRef || e == FieldKind::ComponentRef || e == FieldKind::Response ||
                e == FieldKind::Struct || e == FieldKind::List) {
                size_t n = type.listSize(field);
                for (size_t i = 0; i < n; ++i) RemapField(*type.element, type.listAt(field, i), map);
            }
            break;
        }
        default: break;
    }
}

void CopyField(const FieldType& type, void* dst, const void* src, const RefMap& map) {
    type.copy(dst, src);
    RemapField(type, dst, map);
}

void CopyFields(const TypeInfo& type, void* dst, const void* src, const RefMap& map) {
    for (const FieldInfo& f : type.fields) CopyField(*f.type, f.access(dst), f.access(const_cast<void*>(src)), map);
}

void ResponseBase::RemapTargets(const RefMap& map) {
    for (Binding& b : bindings)
        if (SceneObject* o = b.target.Get())
            if (SceneObject* n = map.MapObject(o)) b.target = n;
}

void ResponseBase::InvokeAll(const Argument& payload) const {
    for (size_t i = 0; i < bindings.size(); ++i) {
        const Binding& b = bindings[i];
        SceneObject* target = b.target.Get();
        if (!target || !b.method) continue;
        Component* c = target->FindComponent(*b.type);
        if (!c) continue;
        const Argument& arg = b.hasArgument || b.method->parameter == Argument::Kind::None ? b.argument : payload;
        b.method->invoke(static_cast<void*>(c), arg);
    }
}

MF_REFLECT(ObjectTemplate) {}

}  // namespace mf
