// Reflection of designer data. Each component, asset and plain data struct describes, once and next
// to its class, the fields that scene data may set and the public methods that scene data may bind:
//
//     // in the header, inside the class:
//     MF_TYPE(Mower)
//     // in the .cpp:
//     MF_REFLECT(Mower) {
//         MF_FIELD(_radius);
//         MF_METHOD(OnFieldCompleted);
//     }
//
// The loader (engine/data) sets fields by name from JSON; template instantiation copies them and
// re-points references that lead inside the copied hierarchy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"
#include "engine/scene/Ref.h"

namespace mf {

class Component;
class SceneObject;
class Asset;
class ResponseBase;
struct TypeInfo;

// Maps references inside a copied hierarchy to their copies; returns nullptr for outside things.
class RefMap {
public:
    virtual ~RefMap() = default;
    virtual SceneObject* MapObject(SceneObject* original) const = 0;
    virtual Component* MapComponent(Component* original) const = 0;
};

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Rgba,
    Curve,
    ObjectRef,     // Ref<SceneObject>
    ComponentRef,  // Ref<SomeComponent>
    Asset,         // std::shared_ptr<SomeAsset>, loaded by path and shared
    Response,      // a list of method bindings (Response<Arg>)
    Struct,        // a plain data struct with described fields
    List,          // std::vector<element>
};

struct FieldType {
    FieldKind kind{};
    const TypeInfo* refType = nullptr;   // ComponentRef, Asset and Struct: the described type
    const FieldType* element = nullptr;  // List: the element type
    void (*copy)(void* dst, const void* src) = nullptr;
    void (*remap)(void* field, const RefMap& map) = nullptr;        // ObjectRef, ComponentRef, Response
    bool (*setComponent)(void* field, Component* value) = nullptr;  // false when of the wrong type
    bool (*setObject)(void* field, SceneObject* value) = nullptr;
    bool (*setAsset)(void* field, std::shared_ptr<Asset> value) = nullptr;  // false when of the wrong type
    size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, size_t size) = nullptr;
    void* (*listAt)(void* list, size_t index) = nullptr;
    ResponseBase* (*response)(void* field) = nullptr;  // Response
};

struct FieldInfo {
    std::string name;
    const FieldType* type = nullptr;
    // The field inside its owner: a Component* for components, an Asset* for assets, the struct itself
    // for plain structs.
    void* (*access)(void* owner) = nullptr;
};

// The argument of a bound method call: none, int, bool, float, string or a component.
struct Argument {
    enum class Kind { None, Int, Bool, Float, String, Component };
    Kind kind = Kind::None;
    int intValue = 0;
    bool boolValue = false;
    float floatValue = 0;
    std::string stringValue;
    Ref<mf::Component> componentValue;

    Argument() = default;
    static Argument Of(int v) {
        Argument a;
        a.kind = Kind::Int;
        a.intValue = v;
        return a;
    }
    static Argument Of(bool v) {
        Argument a;
        a.kind = Kind::Bool;
        a.boolValue = v;
        return a;
    }
    static Argument Of(float v) {
        Argument a;
        a.kind = Kind::Float;
        a.floatValue = v;
        return a;
    }
    static Argument Of(std::string v) {
        Argument a;
        a.kind = Kind::String;
        a.stringValue = std::move(v);
        return a;
    }
    static Argument Of(mf::Component* v);
};

const char* ArgumentKindName(Argument::Kind kind);

struct MethodInfo {
    std::string name;
    Argument::Kind parameter = Argument::Kind::None;
    const TypeInfo* componentParameter = nullptr;  // the parameter's type when it is a component
    // Calls the method on `owner` (a Component* or Asset*, as for fields). The argument's kind must
    // match `parameter`; the caller checks that.
    void (*invoke)(void* owner, const Argument& argument) = nullptr;
};

// Hooks a component type overrides; the scene only keeps per-frame lists for the hooks a type has.
enum Hook : uint32_t {
    HOOK_UPDATE = 1u << 0,
    HOOK_AFTER_UPDATE = 1u << 1,
    HOOK_FIXED_STEP = 1u << 2,
    HOOK_TRIGGER = 1u << 3,
    HOOK_IK = 1u << 4,
    HOOK_POST_PROCESS = 1u << 5,
};

struct TypeInfo {
    enum class Kind { Component, Asset, Struct };

    std::string name;
    Kind kind = Kind::Struct;
    int order = 0;                       // execution order between component types: lower runs first
    uint32_t hooks = 0;                  // Hook bits
    std::vector<const TypeInfo*> bases;  // described base types, nearest first
    std::vector<FieldInfo> fields;       // own and inherited
    std::vector<MethodInfo> methods;     // own and inherited
    std::shared_ptr<Component> (*createComponent)() = nullptr;
    std::shared_ptr<Asset> (*createAsset)() = nullptr;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
    // True when `other` is this type or one of its described bases.
    bool IsA(const TypeInfo& other) const;
};

template <class T>
const TypeInfo& TypeOf();
template <class M>
const FieldType& FieldTypeOf();

// Copies the field and then re-points references into the copied hierarchy.
void CopyField(const FieldType& type, void* dst, const void* src, const RefMap& map);
// Copies every described field of `src` to `dst` (both of type `type`).
void CopyFields(const TypeInfo& type, void* dst, const void* src, const RefMap& map);

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
    using Element = T;
};
template <class T>
concept Described = requires {
    T::TypeName;
};
template <class T>
constexpr bool IsIntEnum() {
    if constexpr (std::is_enum_v<T>)
        return std::is_same_v<std::underlying_type_t<T>, int>;
    else
        return false;
}
template <class T>
concept ResponseList = requires(T r, const RefMap& m) {
    r.RemapTargets(m);
    typename T::ArgumentType;
};

template <class Owner>
Owner* OwnerCast(void* owner) {
    if constexpr (std::is_base_of_v<Component, Owner>)
        return static_cast<Owner*>(static_cast<Component*>(owner));
    else if constexpr (std::is_base_of_v<Asset, Owner>)
        return static_cast<Owner*>(static_cast<Asset*>(owner));
    else
        return static_cast<Owner*>(owner);
}

template <class P>
constexpr Argument::Kind ArgumentKindOf() {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<D, int>)
        return Argument::Kind::Int;
    else if constexpr (std::is_same_v<D, bool>)
        return Argument::Kind::Bool;
    else if constexpr (std::is_same_v<D, float>)
        return Argument::Kind::Float;
    else if constexpr (std::is_same_v<D, std::string>)
        return Argument::Kind::String;
    else if constexpr (std::is_pointer_v<D>)
        return Argument::Kind::Component;
    else
        static_assert(sizeof(D) == 0,
                      "bindable methods take none, int, bool, float, std::string or a component pointer");
}

template <class P>
decltype(auto) ArgumentValue(const Argument& a) {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<D, int>)
        return a.intValue;
    else if constexpr (std::is_same_v<D, bool>)
        return a.boolValue;
    else if constexpr (std::is_same_v<D, float>)
        return a.floatValue;
    else if constexpr (std::is_same_v<D, std::string>)
        return (a.stringValue);
    else
        return dynamic_cast<D>(a.componentValue.Get());
}

template <class M>
struct MemberTraits;
template <class C, class F>
struct MemberTraits<F C::*> {
    using Class = C;
    using Field = F;
};
template <class C>
struct MethodTraits;
template <class C>
struct MethodTraits<void (C::*)()> {
    using Class = C;
    static constexpr int arity = 0;
};
template <class C, class P>
struct MethodTraits<void (C::*)(P)> {
    using Class = C;
    using Param = P;
    static constexpr int arity = 1;
};
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    using Owner = T;
    explicit TypeBuilder(TypeInfo& info) : _info(info) {}

    // Inherits the described fields and methods of a base type.
    template <class B>
    void Base() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo& b = TypeOf<B>();
        _info.bases.push_back(&b);
        for (const TypeInfo* bb : b.bases) _info.bases.push_back(bb);
        _info.fields.insert(_info.fields.end(), b.fields.begin(), b.fields.end());
        _info.methods.insert(_info.methods.end(), b.methods.begin(), b.methods.end());
    }

    // Lower values start (and update) first.
    void Order(int order) { _info.order = order; }

    template <auto Member>
    void Field(const char* name) {
        using Traits = detail::MemberTraits<decltype(Member)>;
        using C = typename Traits::Class;
        using F = typename Traits::Field;
        FieldInfo f;
        f.name = name;
        f.type = &FieldTypeOf<F>();
        f.access = [](void* owner) -> void* { return &(detail::OwnerCast<C>(owner)->*Member); };
        _info.fields.push_back(f);
    }

    template <auto Fn>
    void Method(const char* name) {
        using Traits = detail::MethodTraits<decltype(Fn)>;
        using C = typename Traits::Class;
        MethodInfo m;
        m.name = name;
        if constexpr (Traits::arity == 0) {
            m.invoke = [](void* owner, const Argument&) { (detail::OwnerCast<C>(owner)->*Fn)(); };
        } else {
            using P = typename Traits::Param;
            m.parameter = detail::ArgumentKindOf<P>();
            if constexpr (std::is_pointer_v<P>)
                m.componentParameter = &TypeOf<std::remove_cv_t<std::remove_pointer_t<P>>>();
            m.invoke = [](void* owner, const Argument& a) {
                (detail::OwnerCast<C>(owner)->*Fn)(detail::ArgumentValue<P>(a));
            };
        }
        _info.methods.push_back(m);
    }

private:
    TypeInfo& _info;
};

template <class T>
uint32_t ComponentHooksOf();  // defined in Component.h

template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = T::TypeName;
        if constexpr (std::is_base_of_v<Component, T>) {
            t.kind = TypeInfo::Kind::Component;
            t.hooks = ComponentHooksOf<T>();
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                t.createComponent = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            t.kind = TypeInfo::Kind::Asset;
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                t.createAsset = [] { return std::static_pointer_cast<Asset>(std::make_shared<T>()); };
        }
        TypeBuilder<T> builder(t);
        T::Describe(builder);
        return t;
    }();
    return info;
}

template <class M>
const FieldType& FieldTypeOf() {
    static const FieldType type = [] {
        FieldType t;
        t.copy = [](void* dst, const void* src) { *static_cast<M*>(dst) = *static_cast<const M*>(src); };
        if constexpr (std::is_same_v<M, bool>)
            t.kind = FieldKind::Bool;
        else if constexpr (std::is_same_v<M, int>)
            t.kind = FieldKind::Int;
        // Enumerations stored as a 32-bit int read and write as their int value.
        else if constexpr (detail::IsIntEnum<M>())
            t.kind = FieldKind::Int;
        else if constexpr (std::is_same_v<M, float>)
            t.kind = FieldKind::Float;
        else if constexpr (std::is_same_v<M, std::string>)
            t.kind = FieldKind::String;
        else if constexpr (std::is_same_v<M, Vec2>)
            t.kind = FieldKind::Vec2;
        else if constexpr (std::is_same_v<M, Vec3>)
            t.kind = FieldKind::Vec3;
        else if constexpr (std::is_same_v<M, Vec4>)
            t.kind = FieldKind::Vec4;
        else if constexpr (std::is_same_v<M, Quat>)
            t.kind = FieldKind::Quat;
        else if constexpr (std::is_same_v<M, Rgba>)
            t.kind = FieldKind::Rgba;
        else if constexpr (std::is_same_v<M, Curve>)
            t.kind = FieldKind::Curve;
        else if constexpr (detail::IsRef<M>::value) {
            using Target = typename detail::IsRef<M>::Target;
            if constexpr (std::is_same_v<Target, SceneObject>) {
                t.kind = FieldKind::ObjectRef;
                t.setObject = [](void* f, SceneObject* o) {
                    *static_cast<M*>(f) = o;
                    return true;
                };
                t.remap = [](void* f, const RefMap& map) {
                    M& r = *static_cast<M*>(f);
                    if (SceneObject* o = r.Get())
                        if (SceneObject* n = map.MapObject(o)) r = n;
                };
            } else {
                t.kind = FieldKind::ComponentRef;
                t.refType = &TypeOf<Target>();
                t.setComponent = [](void* f, Component* c) {
                    Target* typed = dynamic_cast<Target*>(c);
                    if (c && !typed) return false;
                    *static_cast<M*>(f) = typed;
                    return true;
                };
                t.remap = [](void* f, const RefMap& map) {
                    M& r = *static_cast<M*>(f);
                    if (Target* c = r.Get())
                        if (Component* n = map.MapComponent(c)) r = static_cast<Target*>(n);
                };
            }
        } else if constexpr (detail::IsSharedPtr<M>::value) {
            using Target = typename detail::IsSharedPtr<M>::Target;
            static_assert(std::is_base_of_v<Asset, Target>, "shared fields must hold assets");
            t.kind = FieldKind::Asset;
            t.refType = &TypeOf<Target>();
            t.setAsset = [](void* f, std::shared_ptr<Asset> a) {
                auto typed = std::dynamic_pointer_cast<Target>(a);
                if (a && !typed) return false;
                *static_cast<M*>(f) = std::move(typed);
                return true;
            };
        } else if constexpr (detail::ResponseList<M>) {
            t.kind = FieldKind::Response;
            t.remap = [](void* f, const RefMap& map) { static_cast<M*>(f)->RemapTargets(map); };
            t.response = [](void* f) -> ResponseBase* { return static_cast<M*>(f); };
        } else if constexpr (detail::IsVector<M>::value) {
            using E = typename detail::IsVector<M>::Element;
            t.kind = FieldKind::List;
            t.element = &FieldTypeOf<E>();
            t.listSize = [](const void* l) { return static_cast<const M*>(l)->size(); };
            t.listResize = [](void* l, size_t n) { static_cast<M*>(l)->resize(n); };
            t.listAt = [](void* l, size_t i) -> void* { return &(*static_cast<M*>(l))[i]; };
        } else if constexpr (detail::Described<M>) {
            t.kind = FieldKind::Struct;
            t.refType = &TypeOf<M>();
        } else {
            static_assert(sizeof(M) == 0, "this field type cannot be described");
        }
        return t;
    }();
    return type;
}

}  // namespace mf

// Inside a component or asset class: names the type and declares its description.
#define MF_TYPE(T)                                 \
public:                                            \
    static constexpr const char* TypeName = #T;    \
    const ::mf::TypeInfo& Type() const override;   \
    static void Describe(::mf::TypeBuilder<T>& t); \
                                                   \
private:

// Inside a plain data struct (no virtual type).
#define MF_STRUCT(T)                            \
    static constexpr const char* TypeName = #T; \
    static void Describe(::mf::TypeBuilder<T>& t);

// In the .cpp: defines the type accessor and opens the description body (a builder named `t`).
#define MF_REFLECT(T)                                                   \
    const ::mf::TypeInfo& T::Type() const { return ::mf::TypeOf<T>(); } \
    void T::Describe([[maybe_unused]] ::mf::TypeBuilder<T>& t)

#define MF_REFLECT_STRUCT(T) void T::Describe([[maybe_unused]] ::mf::TypeBuilder<T>& t)

#define MF_FIELD(name) t.template Field<&std::remove_reference_t<decltype(t)>::Owner::name>(#name)
#define MF_METHOD(name) t.template Method<&std::remove_reference_t<decltype(t)>::Owner::name>(#name)
