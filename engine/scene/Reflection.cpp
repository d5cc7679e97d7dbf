/*
 * Looks up described fields and methods, copies field values between objects of one type, and
 * invokes designer-made bindings. Copying works in two stages: values are assigned as they are,
 * then references that lead into the copied hierarchy are swapped for their copies through the
 * RefMap. Structs and lists are walked recursively, so nested references are found too.
 */
#include "engine/scene/Reflection.h"

#include "engine/scene/Asset.h"
#include "engine/scene/Component.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Response.h"
#include "engine/scene/SceneObject.h"

namespace mf {

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    // The first match wins, so of two entries with one name the later is never returned.
    for (const FieldInfo& f : Fields)
        if (f.Name == fieldName) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    for (const MethodInfo& m : Methods)
        if (m.Name == methodName) return &m;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    if (this == &other) return true;
    // One flat scan covers distant ancestors, because TypeBuilder::Base also appends the bases of
    // each base. Comparing addresses is enough since TypeOf keeps a single instance per type.
    for (const TypeInfo* b : Bases)
        if (b == &other) return true;
    return false;
}

Argument Argument::Of(Component* v) {
    Argument a;
    a.Type = Kind::Component;
    a.ComponentValue = v;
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
    switch (type.Kind) {
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::Response: type.Remap(field, map); break;
        case FieldKind::Struct:
            for (const FieldInfo& f : type.RefType->Fields) RemapField(*f.Type, f.Access(field), map);
            break;
        case FieldKind::List: {
            // Lists whose elements cannot hold references, such as floats, are skipped without
            // visiting each element.
            FieldKind e = type.Element->Kind;
            if (e == FieldKind::ObjectRef || e == FieldKind::ComponentRef || e == FieldKind::Response ||
                e == FieldKind::Struct || e == FieldKind::List) {
                size_t n = type.ListSize(field);
                for (size_t i = 0; i < n; ++i) RemapField(*type.Element, type.ListAt(field, i), map);
            }
            break;
        }
        default: break;
    }
}

void CopyField(const FieldType& type, void* dst, const void* src, const RefMap& map) {
    // The copy must come first: remapping looks up the original target that the copy has just put
    // in dst, and assigning afterwards would bring the old reference back.
    type.Copy(dst, src);
    RemapField(type, dst, map);
}

void CopyFields(const TypeInfo& type, void* dst, const void* src, const RefMap& map) {
    for (const FieldInfo& f : type.Fields) CopyField(*f.Type, f.Access(dst), f.Access(const_cast<void*>(src)), map);
}

void ResponseBase::RemapTargets(const RefMap& map) {
    for (Binding& b : Bindings)
        if (SceneObject* o = b.Target.Get())
            if (SceneObject* n = map.MapObject(o)) b.Target = n;
}

void ResponseBase::InvokeAll(const Argument& payload) const {
    for (size_t i = 0; i < Bindings.size(); ++i) {
        const Binding& b = Bindings[i];
        SceneObject* target = b.Target.Get();
        if (!target || !b.Method) continue;
        Component* c = target->FindComponent(*b.Type);
        if (!c) continue;
        // A fixed argument beats the payload: with a fixed 3 and a payload of 7 the method gets 3,
        // without the fixed one 7.
        const Argument& arg = b.HasArgument || b.Method->Parameter == Argument::Kind::None ? b.FixedArgument : payload;
        b.Method->Call(static_cast<void*>(c), arg);
    }
}

MF_REFLECT(ObjectTemplate) {}

}  // namespace mf
