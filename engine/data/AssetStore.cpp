/*
 * Turns JSON files into scenes, object templates and assets, and keeps loaded assets in a cache
 * keyed by path. Load finds the file under the root folder, then hands it to the loader registered
 * for its extension or to the JSON builder. A FileBuilder makes one file's objects and components
 * first, noting ids and putting fields aside; then it sets the fields, and last it asks the
 * components what they still lack. A template or asset named in a file goes back through Load, so
 * loads nest, and _loading stops a file that leads back to itself. Bad data ends in a DataError.
 */
#include "engine/data/AssetStore.h"

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/core/OutsideText.h"
#include "engine/scene/Response.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace mf {

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Objects may nest this deep in one file; deeper is refused rather than risking the stack.
constexpr int MAX_NESTING = 256;
// No designer places anything a million units away; beyond that, sums and products head for inf.
constexpr double MAX_COORDINATE = 1e6;

// What a value is, with the value itself when it is short enough to quote: "got 7.5", "got string \"x\"".
std::string Describe(const Json& j) {
    if (j.is_number() || j.is_boolean() || j.is_null()) return j.dump();
    if (j.is_string()) {
        std::string text = j.get<std::string>();
        if (text.size() > 40) text = text.substr(0, 40) + "...";
        // Dumping the text as JSON again adds the quotes and escapes line breaks, so a string with
        // a newline in it stays on one line of the message.
        return std::string("string ") + Json(text).dump();
    }
    // Arrays and objects are not quoted, since they may be large: an array gives its size, an
    // object just the word "object".
    if (j.is_array()) return "an array of " + std::to_string(j.size());
    return j.type_name();
}

// A number of the file as a float, or why it cannot be one.
bool FiniteFloat(const Json& j, double limit, float& out) {
    double v = j.get<double>();
    // The limit is tested on the double, before the cast, because casting a double beyond a
    // float's range is undefined. 1e39 is finite as a double but does not fit a float, so it is
    // refused here.
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    out = static_cast<float>(v);
    return std::isfinite(out);
}

// The file's objects, depth first, with their paths of names from the file's top objects.
void ForEachObject(SceneObject& o, const std::string& path,
                   const std::function<void(SceneObject&, const std::string&)>& visit) {
    visit(o, path);
    // A child's path is its parent's plus its own name: "Anchor" under "Sector" is visited as
    // "Sector/Anchor". Empty child slots are skipped.
    for (int i = 0; i < o.ChildCount(); ++i)
        if (SceneObject* child = o.Child(i)) ForEachObject(*child, path + "/" + child->Name(), visit);
}

// Extends the JSON pointer used in messages: "/objects/0" and "name" give "/objects/0/name". The
// overload below does the same for an array index.
std::string Child(const std::string& where, std::string_view key) { return where + "/" + std::string(key); }
std::string Child(const std::string& where, size_t index) { return where + "/" + std::to_string(index); }

// Builds the objects of one file (a scene or a template) and then sets their fields, so references
// can point anywhere in the file.
class FileBuilder {
public:
    // The store is held by reference and must outlive the builder. The file name is used for
    // messages, not for opening anything.
    FileBuilder(AssetStore& store, std::string file) : _store(store), _file(std::move(file)) {}

    // Being [[noreturn]], it may stand as the last statement of a function that returns a value,
    // as in ResolveObject and ReadArgument.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw DataError(_file, where, what);
    }

    // Describe runs only on failure, but the caller's `what` string is built on each call, passing
    // or not.
    void Expect(bool ok, const std::string& where, const std::string& what, const Json& got) const {
        if (!ok) Fail(where, "expected " + what + ", got " + Describe(got));
    }

    std::shared_ptr<SceneObject> BuildObject(const Json& j, const std::string& where, SceneObject* parent,
                                             int depth = 0) {
        Expect(j.is_object(), where, "an object", j);
        // The file's top object has depth 0, so 256 levels pass and the 257th is refused. A
        // template's own levels are counted when its file is built and are not added here.
        if (depth >= MAX_NESTING)
            Fail(where, "objects are nested more than " + std::to_string(MAX_NESTING) + " levels deep");
        std::shared_ptr<SceneObject> o;
        // The template is handled ahead of the key loop because the other keys override what its
        // copy brings: name, position, components and so on.
        bool fromTemplate = j.contains("template");
        if (fromTemplate) {
            const Json& t = j["template"];
            Expect(t.is_string(), Child(where, "template"), "a template path", t);
            std::shared_ptr<ObjectTemplate> tpl =
                LoadAsset<ObjectTemplate>(t.get<std::string>(), Child(where, "template"));
            // Work on a copy: the loop below changes the object, while the template stays in the
            // store's cache and is shared by whatever else names it.
            o = CloneHierarchy(*tpl->Prototype);
        } else {
            o = std::make_shared<SceneObject>(nullptr, "Object");
        }
        if (parent) parent->AddChildDetached(o);
        // nlohmann::json keeps object keys sorted, so this runs in alphabetical order whatever the
        // order in the file: active, children, components, id and so on. Children are therefore
        // built before their parent's own components, and no branch may count on the file's order.
        for (auto& [key, value] : j.items()) {
            std::string at = Child(where, key);
            if (key == "name") {
                Expect(value.is_string(), at, "a string", value);
                o->SetName(value.get<std::string>());
            } else if (key == "id") {
                Expect(value.is_string(), at, "a string", value);
                const std::string& id = value.get<std::string>();
                // Ids are unique across the objects and components of a file together, because
                // ResolveComponent accepts either kind. The lookup covers the component ids;
                // emplace gives false when another object already has this one.
                if (_componentIds.contains(id) || !_objectIds.emplace(id, o.get()).second)
                    Fail(at, "duplicate id '" + Shown(id) + "'");
            } else if (key == "active") {
                Expect(value.is_boolean(), at, "a boolean", value);
                o->SetActive(value.get<bool>());
            } else if (key == "layer") {
                // The type test comes first, so 3.0 is refused as not an integer. An unsigned
                // number above LLONG_MAX turns negative in get<long long>() and fails the lower
                // bound.
                Expect(value.is_number_integer() && value.get<long long>() >= 0 && value.get<long long>() <= 31, at,
                       "a layer 0..31", value);
                o->SetLayer(value.get<int>());
            } else if (key == "position") {
                o->GetTransform().SetLocalPosition(ReadVec3(value, at, MAX_COORDINATE));
            } else if (key == "rotation") {
                o->GetTransform().SetLocalRotation(ReadQuat(value, at));
            } else if (key == "scale") {
                o->GetTransform().SetLocalScale(ReadVec3(value, at, MAX_COORDINATE));
            } else if (key == "components") {
                Expect(value.is_array(), at, "an array of components", value);
                // fromTemplate is passed on so that an entry can change a component the copy
                // already has, instead of adding a second one.
                for (size_t i = 0; i < value.size(); ++i) BuildComponent(*o, value[i], Child(at, i), fromTemplate);
            } else if (key == "children") {
                Expect(value.is_array(), at, "an array of objects", value);
                // The returned pointer is dropped: the child was handed to its parent `o` inside
                // the call.
                for (size_t i = 0; i < value.size(); ++i) BuildObject(value[i], Child(at, i), o.get(), depth + 1);
            } else if (key != "template") {
                // "template" passes without a message because it was used before the loop.
                // Refusing the rest turns a misspelt key into an error instead of a setting that
                // silently has no effect.
                Fail(at, "unknown object key '" + key +
                             "' (expected name, id, active, layer, position, rotation, "
                             "scale, components, children or template)");
            }
        }
        return o;
    }

    // Must be called for each top object before SetFields, since paths of names are looked up from
    // this list. The pointer is not owned; the caller keeps the object alive.
    void AddTopLevel(SceneObject* o) { _topLevel.push_back(o); }

    // Last pass: every component of the file says what it cannot work without, if its data lacks it.
    void CheckComponents() const {
        for (SceneObject* top : _topLevel)
            ForEachObject(*top, top->Name(), [&](SceneObject& o, const std::string& path) {
                for (int i = 0; i < o.ComponentCount(); ++i) {
                    Component* c = o.ComponentAt(i);
                    if (!c) continue;
                    // An empty string means nothing is missing. This has to run after SetFields,
                    // or components would be judged by their values from before the file's data
                    // was read.
                    std::string missing = c->MissingSceneData();
                    // The walk knows objects and not JSON positions, so the place is left empty
                    // and the message names the object by its path of names.
                    if (!missing.empty())
                        Fail("", "object '" + path + "': " + c->Type().Name + " cannot work: " + missing);
                }
            });
    }

    // Second pass: every field of every component, now that all objects exist.
    void SetFields() {
        // Only the fields written in the file are touched. On a template's copy the others keep
        // the template's values, and when two entries name the same component the later one wins.
        for (const Pending& p : _pending) {
            const TypeInfo& type = p.Instance->Type();
            for (auto& [key, value] : p.Fields->items()) {
                std::string at = Child(p.Where, key);
                const FieldInfo* f = type.FindField(key);
                if (!f) Fail(at, "'" + type.Name + "' has no field '" + Shown(key) + "'");
                // Access gets the address of the Component base as a void* and returns that of the
                // member, so the compiler cannot check that the two agree.
                ReadField(*f->Type, f->Access(static_cast<void*>(p.Instance)), value, at);
            }
        }
    }

    // Fields of an asset file (no object references there).
    void SetAssetFields(Asset& asset, const Json& fields, const std::string& where) {
        // Fields are set at once, without the waiting list. This builder has no objects or ids, so
        // an object or component field can take null, while any other reference fails in
        // ResolveObject.
        Expect(fields.is_object(), where, "an object of fields", fields);
        const TypeInfo& type = asset.Type();
        for (auto& [key, value] : fields.items()) {
            std::string at = Child(where, key);
            const FieldInfo* f = type.FindField(key);
            if (!f) Fail(at, "'" + type.Name + "' has no field '" + Shown(key) + "'");
            ReadField(*f->Type, f->Access(static_cast<void*>(&asset)), value, at);
        }
    }

private:
    // The fields of one component, put aside until the objects exist. Both pointers are borrowed:
    // the parsed JSON and the object hierarchy must stay alive, and the JSON unchanged, until
    // SetFields has run.
    struct Pending {
        Component* Instance;
        const Json* Fields;
        // JSON pointer of the fields object, such as "/objects/0/components/1/fields"; a field's
        // key is added to it for messages.
        std::string Where;
    };

    // Loads an asset that must be a T. The cast gives null when the file holds another kind, for
    // example an asset file where a template is needed, and that is reported at the place of the
    // reference.
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& path, const std::string& where) {
        std::shared_ptr<Asset> a = LoadAnyAsset(path, where);
        auto typed = std::dynamic_pointer_cast<T>(a);
        if (!typed) Fail(where, "expected a " + std::string(T::TYPE_NAME) + " asset, got " + a->Type().Name);
        return typed;
    }

    // Messages nest, one step for each reference: the scene and its place, then "cannot load" with
    // the path, then the inner file's own error. Exceptions other than DataError pass through as
    // they are.
    std::shared_ptr<Asset> LoadAnyAsset(const std::string& path, const std::string& where) {
        try {
            return _store.Load(path);
        } catch (const DataError& e) {
            // name where the reference was made as well as what broke inside the referenced file
            Fail(where, "cannot load '" + Shown(path) + "': " + e.what());
        }
    }

    void BuildComponent(SceneObject& o, const Json& j, const std::string& where, bool fromTemplate) {
        Expect(j.is_object(), where, "a component object", j);
        // contains() goes first because reading a missing key of a const JSON object with [] is
        // undefined. The same order is kept wherever an optional key is read.
        if (!j.contains("type") || !j["type"].is_string()) Fail(where, "expected a component with a \"type\" string");
        std::string typeName = j["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Global().Find(typeName);
        // The registry also knows types that are not components, and a component type may lack a
        // create function; neither can be made from a file's entry.
        if (!type || type->Category != TypeInfo::Kind::Component || !type->CreateComponent)
            Fail(Child(where, "type"), "unknown component type '" + Shown(typeName) + "'");
        // On a template's copy, an entry for a component the template already has sets its fields.
        Component* c = fromTemplate ? o.FindComponent(*type) : nullptr;
        // Null here means a plain object, or a template that lacks this type, so the component is
        // added. On a plain object two entries of one type make two components.
        if (!c) c = o.AttachComponent(type->CreateComponent());
        for (auto& [key, value] : j.items()) {
            std::string at = Child(where, key);
            if (key == "type") continue;
            if (key == "id") {
                Expect(value.is_string(), at, "a string", value);
                const std::string& id = value.get<std::string>();
                // The mirror of the check in BuildObject: the object ids are searched, and emplace
                // catches a second component with the same id.
                if (_objectIds.contains(id) || !_componentIds.emplace(id, c).second)
                    Fail(at, "duplicate id '" + Shown(id) + "'");
            } else if (key == "enabled") {
                Expect(value.is_boolean(), at, "a boolean", value);
                c->SetEnabled(value.get<bool>());
            } else if (key == "fields") {
                Expect(value.is_object(), at, "an object of fields", value);
                // References may name objects further down the file, so nothing is read yet.
                // &value points into the parsed JSON, not at a copy.
                _pending.push_back({c, &value, at});
            } else {
                Fail(at, "unknown component key '" + Shown(key) + "' (expected type, id, enabled or fields)");
            }
        }
    }

    // Every float of a file is finite: a NaN or an inf in a position, a scale or a colour spreads
    // through physics and drawing instead of failing here.
    float ReadFloat(const Json& j, const std::string& where, double limit = std::numeric_limits<float>::max()) const {
        Expect(j.is_number(), where, "a number", j);
        float v = 0;
        if (!FiniteFloat(j, limit, v)) {
            // A caller's own limit is named in the message: a position of 2e6 is told the range
            // -1000000.0..1000000.0. The limit itself is allowed, so exactly 1e6 passes.
            if (limit < std::numeric_limits<float>::max())
                Fail(where, "expected a number within -" + Json(limit).dump() + ".." + Json(limit).dump() + ", got " +
                                Describe(j));
            Fail(where, "expected a finite number that fits a float, got " + Describe(j));
        }
        return v;
    }

    int ReadInt(const Json& j, const std::string& where, const std::string& what = "an integer") const {
        Expect(j.is_number_integer(), where, what, j);
        // An unsigned number above LLONG_MAX would wrap: 18446744073709551615 would become -1 and
        // pass as an int. Pinned to LLONG_MAX, it fails the range test below.
        long long v = j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)
                          ? LLONG_MAX
                          : j.get<long long>();
        if (v < INT_MIN || v > INT_MAX)
            Fail(where, "expected " + what + " within -2147483648..2147483647, got " + Describe(j));
        return static_cast<int>(v);
    }

    std::vector<float> ReadNumbers(const Json& j, const std::string& where, size_t minCount, size_t maxCount,
                                   const char* what, double limit = std::numeric_limits<float>::max()) const {
        Expect(j.is_array(), where, what, j);
        // Both bounds are inclusive. The count is settled before any number is read, so callers
        // may index up to minCount - 1 without a test of their own.
        if (j.size() < minCount || j.size() > maxCount) {
            std::string count = minCount == maxCount ? std::to_string(minCount)
                                                     : std::to_string(minCount) + " to " + std::to_string(maxCount);
            Fail(where, std::string("expected ") + what + " (" + count + " numbers), got an array of " +
                            std::to_string(j.size()));
        }
        std::vector<float> v;
        for (size_t i = 0; i < j.size(); ++i) v.push_back(ReadFloat(j[i], Child(where, i), limit));
        return v;
    }

    Vec3 ReadVec3(const Json& j, const std::string& where, double limit = std::numeric_limits<float>::max()) const {
        auto v = ReadNumbers(j, where, 3, 3, "[x, y, z]", limit);
        return {v[0], v[1], v[2]};
    }

    Quat ReadQuat(const Json& j, const std::string& where) const {
        auto v = ReadNumbers(j, where, 3, 4, "Euler degrees [x, y, z] or a quaternion [x, y, z, w]", MAX_COORDINATE);
        // The number of values picks the meaning: three are Euler angles in degrees, four a
        // quaternion.
        if (v.size() == 3) return Quat::Euler(v[0], v[1], v[2]);
        double lengthSquared = 0;
        for (float f : v) lengthSquared += static_cast<double>(f) * f;
        // The test is on the squared length, so 1e-12 stands for a length of 1e-6. A shorter
        // quaternion has no usable direction to normalize.
        if (!(lengthSquared > 1e-12)) Fail(where, "expected a quaternion of non-zero length, got [0, 0, 0, 0]");
        // The file's quaternion need not be of unit length: [0, 0, 0, 2] gives the same rotation
        // as [0, 0, 0, 1].
        return Quat{v[0], v[1], v[2], v[3]}.Normalized();
    }

    Rgba ReadRgba(const Json& j, const std::string& where) const {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                      s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
            if (!ok) Fail(where, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got \"" + s + "\"");
            // The digits were checked above, so stoi cannot throw here. "80" is 128, and 128 / 255
            // is about 0.502.
            auto byte = [&](size_t at) { return std::stoi(s.substr(at, 2), nullptr, 16) / 255.0f; };
            // Without its own alpha a colour is opaque, in the array form below as well.
            return {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        }
        auto v = ReadNumbers(j, where, 3, 4, "a colour [r, g, b] or [r, g, b, a] in 0..1, or \"#RRGGBB\"");
        return {v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0f};
    }

    // Keys are [time, value] (straight segments between them) or [time, value, InTangent, OutTangent].
    Curve ReadCurve(const Json& j, const std::string& where) const {
        Expect(j.is_array(), where, "an array of curve keys", j);
        std::vector<CurveKey> keys;
        // Runs parallel to `keys`: true for a key given as [time, value], whose tangents are
        // worked out in the second loop.
        std::vector<bool> linear;
        for (size_t i = 0; i < j.size(); ++i) {
            auto v = ReadNumbers(j[i], Child(where, i), 2, 4, "a key [time, value] or [time, value, in, out]");
            // The range 2 to 4 lets three numbers through, but a key has both tangents or neither.
            if (v.size() == 3) Fail(Child(where, i), "expected a key [time, value] or [time, value, in, out]");
            // Equal times are allowed and make a step; `slope` below gives 0 for them instead of
            // dividing by zero.
            if (!keys.empty() && v[0] < keys.back().Time) Fail(Child(where, i), "curve keys must be in time order");
            keys.push_back({v[0], v[1], v.size() == 4 ? v[2] : 0.0f, v.size() == 4 ? v[3] : 0.0f});
            linear.push_back(v.size() == 2);
        }
        // A second loop, because the outgoing tangent needs the next key. Keys with four numbers
        // keep their own tangents, so a segment between one of them and a two-number key may still
        // bend.
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!linear[i]) continue;
            // The rise between two keys over the time between them. For [0, 0] and [2, 4] it is 4
            // / 2 = 2; set as the first key's OutTangent and the second's InTangent, it makes the
            // Hermite segment a straight line.
            auto slope = [&](size_t a, size_t b) {
                float dt = keys[b].Time - keys[a].Time;
                return dt > 0 ? (keys[b].Value - keys[a].Value) / dt : 0.0f;
            };
            // A middle key may get two different slopes, which makes a corner. The first key's
            // InTangent and the last key's OutTangent stay 0; the curve holds its end values
            // there.
            if (i > 0) keys[i].InTangent = slope(i - 1, i);
            if (i + 1 < keys.size()) keys[i].OutTangent = slope(i, i + 1);
        }
        // An empty array is accepted and gives a curve without keys.
        return Curve(std::move(keys));
    }

    SceneObject* ResolveObject(const std::string& ref, const std::string& where) const {
        // An id wins over a path with the same text. Objects inside a template's copy have no id
        // here, since their file had its own builder; they are reached by path.
        if (auto it = _objectIds.find(ref); it != _objectIds.end()) return it->second;
        // a path of names from the file's top-level objects: "Sector/Anchor"
        size_t slash = ref.find('/');
        // "Sector/Anchor" gives the head "Sector" and leaves "Anchor" for Find. Without a slash,
        // npos makes the head the whole reference.
        std::string head = ref.substr(0, slash);
        for (SceneObject* top : _topLevel) {
            if (top->Name() != head) continue;
            if (slash == std::string::npos) return top;
            // Top objects may share a name, so a miss under one goes on to the next; the first
            // match in file order is taken.
            if (SceneObject* found = top->Find(ref.substr(slash + 1))) return found;
        }
        Fail(where, "no object with id or path '" + Shown(ref) + "' in this file");
    }

    Component* ResolveComponent(const std::string& ref, const TypeInfo& type, const std::string& where) const {
        if (auto it = _componentIds.find(ref); it != _componentIds.end()) {
            // A component id of the wrong type is an error straight away; the reference is not
            // tried again as an object.
            if (!it->second->Type().IsA(type))
                Fail(where,
                     "component '" + Shown(ref) + "' is a " + it->second->Type().Name + ", expected " + type.Name);
            return it->second;
        }
        SceneObject* o = ResolveObject(ref, where);
        // The reference named an object, so the component is chosen by the wanted type. This lets
        // a file point at a component that has no id of its own.
        Component* c = o->FindComponent(type);
        if (!c) Fail(where, "object '" + Shown(ref) + "' has no " + type.Name + " component");
        return c;
    }

    Argument ReadArgument(const MethodInfo& m, const Json& j, const std::string& where) const {
        // The method's declared parameter decides how the JSON is read, so a fixed argument has
        // the right kind before the binding is stored.
        switch (m.Parameter) {
            case Argument::Kind::Int: return Argument::Of(ReadInt(j, where));
            case Argument::Kind::Bool:
                Expect(j.is_boolean(), where, "a boolean", j);
                return Argument::Of(j.get<bool>());
            case Argument::Kind::Float: return Argument::Of(ReadFloat(j, where));
            case Argument::Kind::String:
                Expect(j.is_string(), where, "a string", j);
                return Argument::Of(j.get<std::string>());
            case Argument::Kind::Component:
                Expect(j.is_string(), where, "a component reference", j);
                // Resolved while loading: the argument carries the component found in this file,
                // not its name.
                return Argument::Of(ResolveComponent(j.get<std::string>(), *m.ComponentParameter, where));
            case Argument::Kind::None: break;
        }
        Fail(where, "method '" + m.Name + "' takes no argument");
    }

    void ReadResponse(ResponseBase& response, const Json& j, const std::string& where) const {
        Expect(j.is_array(), where, "an array of bindings", j);
        // The file's list replaces bindings that are already there, such as those of a template's
        // copy, and does not add to them. An empty array removes them.
        response.Bindings.clear();
        for (size_t i = 0; i < j.size(); ++i) {
            std::string at = Child(where, i);
            const Json& b = j[i];
            Expect(b.is_object(), at, "a binding {target, component, method[, argument]}", b);
            for (const char* key : {"target", "component", "method"})
                if (!b.contains(key) || !b[key].is_string()) Fail(at, std::string("expected a \"") + key + "\" string");
            // A misspelt "argument" would otherwise go unnoticed, and the method would get the
            // response's own payload.
            for (auto& [key, value] : b.items())
                if (key != "target" && key != "component" && key != "method" && key != "argument")
                    Fail(Child(at, key), "unknown binding key '" + Shown(key) + "'");
            Binding binding;
            binding.Target = ResolveObject(b["target"].get<std::string>(), Child(at, "target"));
            std::string typeName = b["component"].get<std::string>();
            binding.Type = TypeRegistry::Global().Find(typeName);
            if (!binding.Type || binding.Type->Category != TypeInfo::Kind::Component)
                Fail(Child(at, "component"), "unknown component type '" + Shown(typeName) + "'");
            // The binding keeps the object and the type, not the component, so its presence is
            // proved now, while the place in the file can still be named.
            if (!binding.Target->FindComponent(*binding.Type))
                Fail(Child(at, "target"),
                     "object '" + b["target"].get<std::string>() + "' has no " + typeName + " component");
            std::string methodName = b["method"].get<std::string>();
            binding.Method = binding.Type->FindMethod(methodName);
            if (!binding.Method)
                Fail(Child(at, "method"),
                     "'" + Shown(typeName) + "' has no bindable method '" + Shown(methodName) + "'");
            if (b.contains("argument")) {
                // With a fixed argument the response's own payload kind no longer matters and is
                // not compared.
                binding.HasArgument = true;
                binding.FixedArgument = ReadArgument(*binding.Method, b["argument"], Child(at, "argument"));
            } else if (binding.Method->Parameter != Argument::Kind::None &&
                       binding.Method->Parameter != response.PayloadKind()) {
                // Reached when the method needs a value the response does not pass, such as an Int
                // method on a response without a payload. A method without a parameter fits any
                // response.
                Fail(at, "method '" + Shown(methodName) + "' takes " + ArgumentKindName(binding.Method->Parameter) +
                             " but this response passes " + ArgumentKindName(response.PayloadKind()) +
                             "; give a fixed \"argument\"");
            }
            response.Bindings.push_back(std::move(binding));
        }
    }

    void ReadField(const FieldType& type, void* field, const Json& j, const std::string& where) {
        // `field` must be the address of a value of the very type that Kind names, since the casts
        // below are unchecked. Structs and lists call back into this method for their parts.
        switch (type.Kind) {
            case FieldKind::Bool:
                Expect(j.is_boolean(), where, "a boolean", j);
                *static_cast<bool*>(field) = j.get<bool>();
                break;
            case FieldKind::Int: *static_cast<int*>(field) = ReadInt(j, where); break;
            case FieldKind::Float: *static_cast<float*>(field) = ReadFloat(j, where); break;
            case FieldKind::String:
                Expect(j.is_string(), where, "a string", j);
                *static_cast<std::string*>(field) = j.get<std::string>();
                break;
            case FieldKind::Vec2: {
                auto v = ReadNumbers(j, where, 2, 2, "[x, y]");
                *static_cast<Vec2*>(field) = {v[0], v[1]};
                break;
            }
            // No coordinate limit here: a vector field takes any finite floats, unlike the
            // position and scale of an object.
            case FieldKind::Vec3: *static_cast<Vec3*>(field) = ReadVec3(j, where); break;
            case FieldKind::Vec4: {
                auto v = ReadNumbers(j, where, 4, 4, "[x, y, z, w]");
                *static_cast<Vec4*>(field) = {v[0], v[1], v[2], v[3]};
                break;
            }
            case FieldKind::Quat: *static_cast<Quat*>(field) = ReadQuat(j, where); break;
            case FieldKind::Rgba: *static_cast<Rgba*>(field) = ReadRgba(j, where); break;
            case FieldKind::Curve: *static_cast<Curve*>(field) = ReadCurve(j, where); break;
            case FieldKind::ObjectRef:
                // null clears the reference, so a file can undo one that its template has set.
                // Component and asset fields work the same way.
                if (j.is_null()) {
                    type.SetObject(field, nullptr);
                    break;
                }
                Expect(j.is_string(), where, "an object id or path", j);
                type.SetObject(field, ResolveObject(j.get<std::string>(), where));
                break;
            case FieldKind::ComponentRef:
                if (j.is_null()) {
                    type.SetComponent(field, nullptr);
                    break;
                }
                Expect(j.is_string(), where, "a component or object id or path", j);
                type.SetComponent(field, ResolveComponent(j.get<std::string>(), *type.RefType, where));
                break;
            case FieldKind::Asset: {
                if (j.is_null()) {
                    type.SetAsset(field, nullptr);
                    break;
                }
                Expect(j.is_string(), where, "an asset path", j);
                std::shared_ptr<Asset> a = LoadAnyAsset(j.get<std::string>(), where);
                // SetAsset answers false when the asset is not of the field's type; the load
                // itself has succeeded by then.
                if (!type.SetAsset(field, a))
                    Fail(where, "expected a " + type.RefType->Name + " asset, got " + a->Type().Name);
                break;
            }
            case FieldKind::Response: ReadResponse(*type.Response(field), j, where); break;
            case FieldKind::Struct:
                Expect(j.is_object(), where, "an object of " + type.RefType->Name + " fields", j);
                // Members the file does not name keep their values, so a struct can be overridden
                // in part.
                for (auto& [key, value] : j.items()) {
                    const FieldInfo* f = type.RefType->FindField(key);
                    if (!f) Fail(Child(where, key), "'" + type.RefType->Name + "' has no field '" + Shown(key) + "'");
                    ReadField(*f->Type, f->Access(field), value, Child(where, key));
                }
                break;
            case FieldKind::List:
                Expect(j.is_array(), where, "an array", j);
                // Sized before the loop so that each index given to ListAt exists. A list that
                // already has elements is cut or grown to the file's length.
                type.ListResize(field, j.size());
                for (size_t i = 0; i < j.size(); ++i)
                    ReadField(*type.Element, type.ListAt(field, i), j[i], Child(where, i));
                break;
        }
    }

    AssetStore& _store;
    std::string _file;
    // Ids of this one file. The pointers in both maps are borrowed from the hierarchy the caller
    // holds.
    std::unordered_map<std::string, SceneObject*> _objectIds;
    std::unordered_map<std::string, Component*> _componentIds;
    std::vector<SceneObject*> _topLevel;
    std::vector<Pending> _pending;
};

Json ReadJsonFile(const fs::path& file, const std::string& name) {
    std::error_code ec;
    // Opening a folder as a stream can succeed and fail only on reading, so it is named here. With
    // `ec` a failed query counts as "not a folder" and the open below reports the trouble.
    if (fs::is_directory(file, ec)) throw DataError(name, "", file.string() + " is a folder, not a file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DataError(name, "", "cannot open file " + file.string());
    // Read through the buffer: a read error then fails the stream instead of throwing out of the parser.
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file ends here too: << sets the fail bit of `text` when it copies no characters.
    if (!in || !text) throw DataError(name, "", "cannot read file " + file.string());
    try {
        return Json::parse(text.str());
    } catch (const Json::exception& e) {
        // parse errors and numbers beyond a double alike (1e400)
        throw DataError(name, "", std::string("not valid JSON: ") + e.what());
    }
}

}  // namespace

// Made canonical once, with links resolved, so that Resolve can compare it part by part with a
// canonical file path. The folder need not exist yet.
AssetStore::AssetStore(fs::path root) : _root(fs::weakly_canonical(std::move(root))) {}

fs::path AssetStore::Resolve(std::string_view path) const {
    fs::path rel = fs::path(path).lexically_normal();
    // Normalizing folds inner "..": "a/../b.json" becomes "b.json", while "../x" keeps its "..",
    // so the first part tells. rel.empty() must come before the look at *rel.begin().
    bool escapes = path.empty() || rel.is_absolute() || rel.has_root_name() || rel.empty() || *rel.begin() == "..";
    if (!escapes) {
        // symbolic links must not lead out either
        fs::path full = fs::weakly_canonical(_root / rel);
        auto [rootEnd, fullIt] = std::mismatch(_root.begin(), _root.end(), full.begin(), full.end());
        // The file is inside when every part of the root was matched. Whole parts are compared,
        // not characters, so "/assets2/x" does not count as inside "/assets".
        escapes = rootEnd != _root.end();
        if (!escapes) return full;
    }
    throw DataError(std::string(path), "", "asset path leaves the assets folder " + _root.string());
}

std::shared_ptr<Asset> AssetStore::Load(std::string_view path) {
    // Normalized, so "a/./b.json" and "a/b.json" share one cache entry and one asset.
    std::string key = fs::path(path).lexically_normal().generic_string();
    // The cache is asked before the path is resolved, so an asset given to Put is found without a
    // file. Callers get the same shared instance.
    if (auto it = _cache.find(key); it != _cache.end()) return it->second;
    fs::path file = Resolve(path);
    // _loading holds the keys of the loads now under way. If a.json names b.json and b.json names
    // a.json, the second request for a.json stops here instead of recursing without end.
    if (_loading.contains(key)) throw DataError(key, "", "the file refers to itself through its templates");
    _loading.insert(key);
    try {
        auto asset = LoadFile(key, file);
        _loading.erase(key);
        // The path is set first so that OnLoaded can use it. The asset enters the cache last: if
        // OnLoaded throws, nothing half made is kept and the next Load starts afresh.
        asset->SetPath(key);
        asset->OnLoaded();
        _cache[key] = asset;
        return asset;
    } catch (...) {
        // Without this, a later try at the same file would be taken for a self-reference. Erasing
        // a key that is already gone does nothing.
        _loading.erase(key);
        throw;
    }
}

std::shared_ptr<Asset> AssetStore::LoadFile(const std::string& key, const fs::path& file) {
    // The extension includes its dot and keeps its case, so loaders must be registered in the same
    // form, such as ".png".
    std::string ext = file.extension().string();
    // Registered loaders are asked first, so one for ".json" would take the place of the builder
    // below.
    if (auto it = _fileLoaders.find(ext); it != _fileLoaders.end()) {
        if (!fs::exists(file)) throw DataError(key, "", "missing asset file " + file.string());
        if (fs::is_directory(file)) throw DataError(key, "", file.string() + " is a folder, not a file");
        return it->second(file, key);
    }
    if (ext != ".json") throw DataError(key, "", "no loader for '" + ext + "' files");
    Json j = ReadJsonFile(file, key);
    try {
        return BuildFile(key, j);
    } catch (const Json::exception& e) {
        // every value is checked before it is read; this only keeps a slip from ending the game
        throw DataError(key, "", std::string("unexpected JSON: ") + e.what());
    }
}

std::shared_ptr<Asset> AssetStore::BuildFile(const std::string& key, const nlohmann::json& j) {
    if (!j.is_object()) throw DataError(key, "", "expected a JSON object at the top");
    FileBuilder builder(*this, key);
    // Tested before "type", so a file with both keys is read as a template.
    if (j.contains("template")) {
        auto tpl = std::make_shared<ObjectTemplate>();
        tpl->Prototype = builder.BuildObject(j["template"], "/template", nullptr);
        // Must come before SetFields, which looks up paths from the top objects.
        builder.AddTopLevel(tpl->Prototype.get());
        builder.SetFields();
        builder.CheckComponents();
        return tpl;
    }
    if (j.contains("type")) {
        if (!j["type"].is_string()) throw DataError(key, "/type", "expected an asset type name");
        std::string typeName = j["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::Global().Find(typeName);
        if (!type || type->Category != TypeInfo::Kind::Asset || !type->CreateAsset)
            throw DataError(key, "/type", "unknown asset type '" + Shown(typeName) + "'");
        std::shared_ptr<Asset> asset = type->CreateAsset();
        // Without "fields" the asset keeps the values it was created with.
        if (j.contains("fields")) builder.SetAssetFields(*asset, j["fields"], "/fields");
        return asset;
    }
    throw DataError(key, "", "expected an asset file with \"type\" or a template file with \"template\"");
}

void AssetStore::LoadScene(Scene& scene, const fs::path& file) {
    std::string name = file.generic_string();
    // An absolute path, or one that exists from the working directory, is used as it stands;
    // otherwise the scene is looked up under the assets folder.
    fs::path full = file.is_absolute() || fs::exists(file) ? file : Resolve(name);
    Json j = ReadJsonFile(full, name);
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw DataError(name, "", "expected a scene file {\"objects\": [...]}");
    FileBuilder builder(*this, name);
    // Owns the new objects while the builder holds bare pointers to them, and keeps them out of
    // the scene until the whole file has been read.
    std::vector<std::shared_ptr<SceneObject>> roots;
    try {
        const Json& objects = j["objects"];
        for (size_t i = 0; i < objects.size(); ++i) {
            roots.push_back(builder.BuildObject(objects[i], Child("/objects", i), nullptr));
            builder.AddTopLevel(roots.back().get());
        }
        builder.SetFields();
        builder.CheckComponents();
    } catch (const Json::exception& e) {
        throw DataError(name, "", std::string("unexpected JSON: ") + e.what());
    }
    // Reached only when every pass succeeded, so a broken file adds nothing to the scene. Assets
    // loaded on the way stay cached.
    for (auto& r : roots) scene.Adopt(std::move(r));
}

void AssetStore::RegisterFileLoader(std::string extension, FileLoader loader) {
    // A second loader for the same extension replaces the first.
    _fileLoaders[std::move(extension)] = std::move(loader);
}

void AssetStore::Put(std::string path, std::shared_ptr<Asset> asset) {
    // SetPath comes before the next line, which moves `path` away. The path is used as given, so
    // it must already be in the normalized form that Load looks up: "a/b.json", not "a/./b.json".
    // An asset cached under that path is replaced, and OnLoaded is not called here.
    asset->SetPath(path);
    _cache[std::move(path)] = std::move(asset);
}

}  // namespace mf
