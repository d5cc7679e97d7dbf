/*
 * Turns a JSON text into physics settings and keeps the table of which layers collide. Loading
 * reads the whole file and hands the text to the parser, which walks the root object key by key
 * over a default-built settings object, so an absent key keeps its default. Bad input ends in a
 * DataError carrying the file name and, for a bad value, its path in the JSON, such as
 * "/gravity/1"; no partly filled settings are returned.
 */
#include "engine/physics/PhysicsSettings.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/DataError.h"

namespace mf {

using Json = nlohmann::json;

// Every layer starts out colliding with every other and with itself; pairs are then switched off
// one by one.
PhysicsSettings::PhysicsSettings() {
    for (uint32_t& mask : LayerMasks) mask = 0xFFFFFFFFu;
}

// Writes both directions so the table stays symmetric: ignoring 3 and 5 clears bit 5 of mask 3 and
// bit 3 of mask 5. A layer out of range leaves the table untouched.
void PhysicsSettings::SetLayerCollision(int a, int b, bool collide) {
    if (a < 0 || a >= LAYER_COUNT || b < 0 || b >= LAYER_COUNT) return;
    if (collide) {
        LayerMasks[a] |= 1u << b;
        LayerMasks[b] |= 1u << a;
    } else {
        LayerMasks[a] &= ~(1u << b);
        LayerMasks[b] &= ~(1u << a);
    }
}

bool PhysicsSettings::LayersCollide(int a, int b) const {
    // Checked before the shift and the array access, neither of which is valid for such a layer.
    if (a < 0 || a >= LAYER_COUNT || b < 0 || b >= LAYER_COUNT) return false;
    return (LayerMasks[a] >> b) & 1u;
}

namespace {

class SettingsReader {
public:
    explicit SettingsReader(std::string file) : _file(std::move(file)) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw DataError(_file, where, what);
    }

    void Expect(bool ok, const std::string& where, const std::string& what, const Json& got) const {
        if (!ok) Fail(where, "expected " + what + ", got " + got.type_name());
    }

    float Number(const Json& j, const std::string& where) const {
        Expect(j.is_number(), where, "a number", j);
        // Read as a double so the range is checked before narrowing to float.
        double v = j.get<double>();
        if (!std::isfinite(v) || std::fabs(v) > 1e6) Fail(where, "expected a number within -1e6..1e6, got " + j.dump());
        return static_cast<float>(v);
    }

    int Layer(const Json& j, const std::string& where) const {
        // The integer test comes first, so get() is not called on a string or other type; 3.0 is
        // refused too, being a float in JSON.
        bool ok = j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() < PhysicsSettings::LAYER_COUNT;
        Expect(ok, where, "a layer 0..31", j);
        return j.get<int>();
    }

    PhysicsSettings Read(const Json& root) const {
        PhysicsSettings s;
        Expect(root.is_object(), "", "an object of physics settings", root);
        for (const auto& [key, value] : root.items()) {
            std::string at = "/" + key;
            if (key == "gravity") {
                Expect(value.is_array() && value.size() == 3, at, "[x, y, z]", value);
                s.Gravity = {Number(value[0], at + "/0"), Number(value[1], at + "/1"), Number(value[2], at + "/2")};
            } else if (key == "fixedStep") {
                s.FixedStep = Number(value, at);
                // Tested after narrowing, so a tiny value such as 1e-60, which becomes 0 as a
                // float, is refused as well.
                if (!(s.FixedStep > 0.0f && s.FixedStep <= 1.0f))
                    Fail(at, "expected a step of more than 0 and at most 1 second");
            } else if (key == "queriesHitTriggers") {
                Expect(value.is_boolean(), at, "a boolean", value);
                s.QueriesHitTriggers = value.get<bool>();
            } else if (key == "autoSyncTransforms") {
                Expect(value.is_boolean(), at, "a boolean", value);
                s.AutoSyncTransforms = value.get<bool>();
            } else if (key == "ignoredLayerPairs") {
                Expect(value.is_array(), at, "an array of layer pairs", value);
                for (size_t i = 0; i < value.size(); ++i) {
                    std::string pairAt = at + "/" + std::to_string(i);
                    const Json& pair = value[i];
                    Expect(pair.is_array() && pair.size() == 2, pairAt, "a pair of layers [a, b]", pair);
                    // Order and repeats don't matter, since clearing a bit twice changes nothing;
                    // [4, 4] stops layer 4 colliding with itself.
                    s.SetLayerCollision(Layer(pair[0], pairAt + "/0"), Layer(pair[1], pairAt + "/1"), false);
                }
            } else {
                // A misspelt key is an error rather than a setting silently left at its default.
                Fail(
                    at,
                    "unknown key '" + key +
                        "' (expected gravity, fixedStep, queriesHitTriggers, autoSyncTransforms or ignoredLayerPairs)");
            }
        }
        return s;
    }

private:
    std::string _file;
};

}  // namespace

PhysicsSettings ParsePhysicsSettings(std::string_view json, const std::string& fileName) {
    SettingsReader reader(fileName);
    Json root;
    try {
        root = Json::parse(json.begin(), json.end());
    } catch (const Json::exception& e) {
        // parse errors and numbers beyond a double alike (1e400)
        reader.Fail("", std::string("not valid JSON: ") + e.what());
    }
    // A separate try from the parse above, so a library error while reading values is not reported
    // as invalid JSON.
    try {
        return reader.Read(root);
    } catch (const Json::exception& e) {
        reader.Fail("", std::string("unexpected JSON: ") + e.what());
    }
}

PhysicsSettings LoadPhysicsSettings(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw DataError(file.string(), "", "cannot open the physics settings");
    std::ostringstream text;
    text << in.rdbuf();
    return ParsePhysicsSettings(text.str(), file.string());
}

}  // namespace mf
