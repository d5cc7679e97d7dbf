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
    FieldKind Kind{};
    const TypeInfo* RefType = nullptr;   // ComponentRef, Asset and Struct: the described type
    const FieldType* Element = nullptr;  // List: the element type
    void (*Copy)(void* dst, const void* src) = nullptr;
    void (*Remap)(void* field, const RefMap& map) = nullptr;        // ObjectRef, ComponentRef, Response
    bool (*SetComponent)(void* field, Component* value) = nullptr;  // false when of the wrong type
    bool (*SetObject)(void* field, SceneObject* value) = nullptr;
    bool (*SetAsset)(void* field, std::shared_ptr<Asset> value) = nullptr;  // false when of the wrong type
    size_t (*ListSize)(const void* list) = nullptr;
    void (*ListResize)(void* list, size_t size) = nullptr;
    void* (*ListAt)(void* list, size_t index) = nullptr;
    ResponseBase* (*Response)(void* field) = nullptr;  // Response
};

struct FieldInfo {
    std::string Name;
    const FieldType* Type = nullptr;
    // The field inside its owner: a Component* for components, an Asset* for assets, the struct itself
    // for plain structs.
    void* (*Access)(void* owner) = nullptr;
};

// The argument of a bound method call: none, int, bool, float, string or a component.
struct Argument {
    enum class Kind { None, Int, Bool, Float, String, Component };
    Kind Type = Kind::None;
    int IntValue = 0;
    bool BoolValue = false;
    float FloatValue = 0;
    std::string StringValue;
    Ref<mf::Component> ComponentValue;

    Argument() = default;
    static Argument Of(int v) {
        Argument a;
        a.Type = Kind::Int;
        a.IntValue = v;
        return a;
    }
    static Argument Of(bool v) {
        Argument a;
        a.Type = Kind::Bool;
        a.BoolValue = v;
        return a;
    }
    static Argument Of(float v) {
        Argument a;
        a.Type = Kind::Float;
        a.FloatValue = v;
        return a;
    }
    static Argument Of(std::string v) {
        Argument a;
        a.Type = Kind::String;
        a.StringValue = std::move(v);
        return a;
    }
    static Argument Of(mf::Component* v);
};

const char* ArgumentKindName(Argument::Kind kind);

struct MethodInfo {
    std::string Name;
    Argument::Kind Parameter = Argument::Kind::None;
    const TypeInfo* ComponentParameter = nullptr;  // the parameter's type when it is a component
    // Calls the method on `Owner` (a Component* or Asset*, as for fields). The argument's kind must
    // match `Parameter`; the caller checks that.
    void (*Call)(void* owner, const Argument& argument) = nullptr;
};

// Hooks a component type overrides; the scene only keeps per-frame lists for the hooks a type has.
enum Hook : uint32_t {
    HOOK_UPDATE = 1u << 0,
    HOOK_AFTER_UPDATE = 1u << 1,
    HOOK_FIXED_STEP = 1u << 2,
    HOOK_TRIGGER = 1u << 3,
    HOOK_IK = 1u << 4,
    HOOK_POST_PROCESS = 1u << 5,
    HOOK_TRIGGER_STAY = 1u << 6,  // OnTriggerStay in particular, which goes out every step of an overlap
};

struct TypeInfo {
    enum class Kind { Component, Asset, Struct };

    std::string Name;
    Kind Category = Kind::Struct;
    int Stage = 0;                       // the type's stage of the frame: lower runs first
    uint32_t Hooks = 0;                  // Hook bits
    std::vector<const TypeInfo*> Bases;  // described base types, nearest first
    std::vector<FieldInfo> Fields;       // own and inherited
    std::vector<MethodInfo> Methods;     // own and inherited
    std::shared_ptr<Component> (*CreateComponent)() = nullptr;
    std::shared_ptr<Asset> (*CreateAsset)() = nullptr;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
    // True when `Other` is this type or one of its described bases.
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
    T::TYPE_NAME;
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
        return a.IntValue;
    else if constexpr (std::is_same_v<D, bool>)
        return a.BoolValue;
    else if constexpr (std::is_same_v<D, float>)
        return a.FloatValue;
    else if constexpr (std::is_same_v<D, std::string>)
        return (a.StringValue);
    else
        return dynamic_cast<D>(a.ComponentValue.Get());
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
    static constexpr int ARITY = 0;
};
template <class C, class P>
struct MethodTraits<void (C::*)(P)> {
    using Class = C;
    using Param = P;
    static constexpr int ARITY = 1;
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
        _info.Bases.push_back(&b);
        for (const TypeInfo* bb : b.Bases) _info.Bases.push_back(bb);
        _info.Fields.insert(_info.Fields.end(), b.Fields.begin(), b.Fields.end());
        _info.Methods.insert(_info.Methods.end(), b.Methods.begin(), b.Methods.end());
    }

    // The stage of the frame every hook of the type runs in: lower stages start, step and update
    // first; types of one stage go in scene order. The game names its stages (an enumeration).
    template <class S>
    void Stage(S stage) {
        _info.Stage = static_cast<int>(stage);
    }

    template <auto Member>
    void Field(const char* name) {
        using Traits = detail::MemberTraits<decltype(Member)>;
        using C = typename Traits::Class;
        using F = typename Traits::Field;
        FieldInfo f;
        f.Name = name;
        f.Type = &FieldTypeOf<F>();
        f.Access = [](void* owner) -> void* { return &(detail::OwnerCast<C>(owner)->*Member); };
        _info.Fields.push_back(f);
    }

    template <auto Fn>
    void Method(const char* name) {
        using Traits = detail::MethodTraits<decltype(Fn)>;
        using C = typename Traits::Class;
        MethodInfo m;
        m.Name = name;
        if constexpr (Traits::ARITY == 0) {
            m.Call = [](void* owner, const Argument&) { (detail::OwnerCast<C>(owner)->*Fn)(); };
        } else {
            using P = typename Traits::Param;
            m.Parameter = detail::ArgumentKindOf<P>();
            if constexpr (std::is_pointer_v<P>)
                m.ComponentParameter = &TypeOf<std::remove_cv_t<std::remove_pointer_t<P>>>();
            m.Call = [](void* owner, const Argument& a) {
                (detail::OwnerCast<C>(owner)->*Fn)(detail::ArgumentValue<P>(a));
            };
        }
        _info.Methods.push_back(m);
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
        t.Name = T::TYPE_NAME;
        if constexpr (std::is_base_of_v<Component, T>) {
            t.Category = TypeInfo::Kind::Component;
            t.Hooks = ComponentHooksOf<T>();
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                t.CreateComponent = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            t.Category = TypeInfo::Kind::Asset;
            if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
                t.CreateAsset = [] { return std::static_pointer_cast<Asset>(std::make_shared<T>()); };
        }
        TypeBuilder<T> builder(t);
        T::Describe(builder);
        return t;
    }();
    return info;
}

namespace detail {

// The kind of a plain value field (bool, int or an int enumeration, float, string, math values,
// curves); FieldKind::Struct for anything else.
template <class M>
constexpr FieldKind ValueKind() {
    if constexpr (std::is_same_v<M, bool>) return FieldKind::Bool;
    // Enumerations stored as a 32-bit int read and write as their int value.
    else if constexpr (std::is_same_v<M, int> || IsIntEnum<M>())
        return FieldKind::Int;
    else if constexpr (std::is_same_v<M, float>)
        return FieldKind::Float;
    else if constexpr (std::is_same_v<M, std::string>)
        return FieldKind::String;
    else if constexpr (std::is_same_v<M, Vec2>)
        return FieldKind::Vec2;
    else if constexpr (std::is_same_v<M, Vec3>)
        return FieldKind::Vec3;
    else if constexpr (std::is_same_v<M, Vec4>)
        return FieldKind::Vec4;
    else if constexpr (std::is_same_v<M, Quat>)
        return FieldKind::Quat;
    else if constexpr (std::is_same_v<M, Rgba>)
        return FieldKind::Rgba;
    else if constexpr (std::is_same_v<M, Curve>)
        return FieldKind::Curve;
    else
        return FieldKind::Struct;
}

// A Ref<SceneObject> or a Ref<SomeComponent>: set from the loader's object or component, re-pointed
// into a copied hierarchy.
template <class M>
void DescribeReference(FieldType& t) {
    using Target = typename IsRef<M>::Target;
    if constexpr (std::is_same_v<Target, SceneObject>) {
        t.Kind = FieldKind::ObjectRef;
        t.SetObject = [](void* f, SceneObject* o) {
            *static_cast<M*>(f) = o;
            return true;
        };
        t.Remap = [](void* f, const RefMap& map) {
            M& r = *static_cast<M*>(f);
            if (SceneObject* o = r.Get())
                if (SceneObject* n = map.MapObject(o)) r = n;
        };
    } else {
        t.Kind = FieldKind::ComponentRef;
        t.RefType = &TypeOf<Target>();
        t.SetComponent = [](void* f, Component* c) {
            Target* typed = dynamic_cast<Target*>(c);
            if (c && !typed) return false;
            *static_cast<M*>(f) = typed;
            return true;
        };
        t.Remap = [](void* f, const RefMap& map) {
            M& r = *static_cast<M*>(f);
            if (Target* c = r.Get())
                if (Component* n = map.MapComponent(c)) r = static_cast<Target*>(n);
        };
    }
}

// A shared asset: loaded by path and shared, never copied.
template <class M>
void DescribeAsset(FieldType& t) {
    using Target = typename IsSharedPtr<M>::Target;
    static_assert(std::is_base_of_v<Asset, Target>, "shared fields must hold assets");
    t.Kind = FieldKind::Asset;
    t.RefType = &TypeOf<Target>();
    t.SetAsset = [](void* f, std::shared_ptr<Asset> a) {
        auto typed = std::dynamic_pointer_cast<Target>(a);
        if (a && !typed) return false;
        *static_cast<M*>(f) = std::move(typed);
        return true;
    };
}

template <class M>
void DescribeList(FieldType& t) {
    using E = typename IsVector<M>::Element;
    t.Kind = FieldKind::List;
    t.Element = &FieldTypeOf<E>();
    t.ListSize = [](const void* l) { return static_cast<const M*>(l)->size(); };
    t.ListResize = [](void* l, size_t n) { static_cast<M*>(l)->resize(n); };
    t.ListAt = [](void* l, size_t i) -> void* { return &(*static_cast<M*>(l))[i]; };
}

}  // namespace detail

template <class M>
const FieldType& FieldTypeOf() {
    static const FieldType type = [] {
        FieldType t;
        t.Copy = [](void* dst, const void* src) { *static_cast<M*>(dst) = *static_cast<const M*>(src); };
        if constexpr (detail::ValueKind<M>() != FieldKind::Struct) {
            t.Kind = detail::ValueKind<M>();
        } else if constexpr (detail::IsRef<M>::value) {
            detail::DescribeReference<M>(t);
        } else if constexpr (detail::IsSharedPtr<M>::value) {
            detail::DescribeAsset<M>(t);
        } else if constexpr (detail::ResponseList<M>) {
            t.Kind = FieldKind::Response;
            t.Remap = [](void* f, const RefMap& map) { static_cast<M*>(f)->RemapTargets(map); };
            t.Response = [](void* f) -> ResponseBase* { return static_cast<M*>(f); };
        } else if constexpr (detail::IsVector<M>::value) {
            detail::DescribeList<M>(t);
        } else if constexpr (detail::Described<M>) {
            t.Kind = FieldKind::Struct;
            t.RefType = &TypeOf<M>();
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
    static constexpr const char* TYPE_NAME = #T;   \
    const ::mf::TypeInfo& Type() const override;   \
    static void Describe(::mf::TypeBuilder<T>& t); \
                                                   \
private:

// Inside a plain data struct (no virtual type).
#define MF_STRUCT(T)                             \
    static constexpr const char* TYPE_NAME = #T; \
    static void Describe(::mf::TypeBuilder<T>& t);

// In the .cpp: defines the type accessor and opens the description body (a builder named `T`).
#define MF_REFLECT(T)                                                   \
    const ::mf::TypeInfo& T::Type() const { return ::mf::TypeOf<T>(); } \
    void T::Describe([[maybe_unused]] ::mf::TypeBuilder<T>& t)

#define MF_REFLECT_STRUCT(T) void T::Describe([[maybe_unused]] ::mf::TypeBuilder<T>& t)

#define MF_FIELD(name) t.template Field<&std::remove_reference_t<decltype(t)>::Owner::name>(#name)
#define MF_METHOD(name) t.template Method<&std::remove_reference_t<decltype(t)>::Owner::name>(#name)
