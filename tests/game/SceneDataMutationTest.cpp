// Careless edits of the shipped scene and templates: every mutated copy either loads and plays a few
// frames, or fails to load with a message naming the file. None may crash, hang or load half.
// The mutations are drawn from a fixed seed, so a failure names a mutant that can be replayed.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClipLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/data/AssetStore.h"
#include "engine/physics/PhysicsSettings.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/PngLoader.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UISystem.h"
#include "game/GameTypes.h"
#include "game/core/GameSession.h"
#include "game/field/GrassGenerator.h"
#include "game/level/LevelManager.h"
#include "game/player/CharacterControll.h"
#include "tests/support/FixedStep.h"

namespace mf::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr int FRAMES = 3;
// A mutant that takes this long is stuck; the run stops with its description rather than waiting
// for the test runner's time-out.
constexpr auto STUCK_AFTER = std::chrono::seconds(120);

// The mutant being tried, for the crash handler to print. Plain storage: a signal handler reads it.
char g_current[512];

void SayWhichMutant(int sig) {
    const char head[] = "\nmutant being tried when the test died: ";
    (void)!write(2, head, sizeof head - 1);
    (void)!write(2, g_current, strnlen(g_current, sizeof g_current));
    (void)!write(2, "\n", 1);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Small, fixed generator: the same mutants on every machine.
struct Draw {
    uint64_t state;
    uint32_t Next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    size_t Below(size_t n) { return n ? Next() % n : 0; }
};

std::string EscapePointerToken(const std::string& key) {
    std::string out;
    for (char c : key) out += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return out;
}

// Every value in the document with its JSON pointer, parents before children.
void CollectPointers(const Json& j, const std::string& at, std::vector<std::string>& out) {
    out.push_back(at);
    if (j.is_object())
        for (auto& [key, value] : j.items()) CollectPointers(value, at + "/" + EscapePointerToken(key), out);
    else if (j.is_array())
        for (size_t i = 0; i < j.size(); ++i) CollectPointers(j[i], at + "/" + std::to_string(i), out);
}

// Numbers that a hand edit or a bad export produce; the text forms are not representable in memory.
const char* const NUMBER_TEXTS[] = {"1e400", "-1e400", "3.5e38",     "-3.5e38",     "1e30",  "-1",
                                    "0",     "7.5",    "2147483648", "-2147483649", "1e-45", "9223372036854775807",
                                    "0.5"};
const char* const MARK = "\"@@mutant@@\"";

struct Mutant {
    std::string text;         // the mutated file
    std::string description;  // what was done where
};

Mutant Mutate(const std::string& original, Draw& draw) {
    Json doc = Json::parse(original);
    std::vector<std::string> pointers;
    CollectPointers(doc, "", pointers);
    const std::string at = pointers[1 + draw.Below(pointers.size() - 1)];
    Json::json_pointer where(at);
    Json& node = doc[where];
    std::string what;
    std::string replacementText;  // spliced in as text when set
    switch (draw.Below(11)) {
        case 0:
        case 1:
            replacementText = NUMBER_TEXTS[draw.Below(std::size(NUMBER_TEXTS))];
            what = "number " + replacementText;
            break;
        case 2: {
            const Json kinds[] = {nullptr,           "x", true, Json::array(), Json::object(), Json::array({1, 2}),
                                  "../outside.json", ""};
            node = kinds[draw.Below(std::size(kinds))];
            what = "value " + node.dump();
            break;
        }
        case 3: {
            // remove the value from its parent
            Json& parent = doc[where.parent_pointer()];
            if (parent.is_object())
                parent.erase(where.back());
            else if (parent.is_array())
                parent.erase(parent.begin() + static_cast<long>(std::stoul(where.back())));
            what = "removed";
            break;
        }
        case 4:
            if (node.is_array() && !node.empty()) {
                node.push_back(node[draw.Below(node.size())]);
                what = "array element duplicated";
            } else if (node.is_array() || node.is_number()) {
                node = Json::array({0.25, 0.5});
                what = "short array";
            } else {
                node = Json::array({node});
                what = "wrapped in an array";
            }
            break;
        case 5: {
            // another string of the same file: ids, paths and names used in the wrong place
            std::vector<std::string> strings;
            for (const std::string& p : pointers)
                if (doc[Json::json_pointer(p)].is_string())
                    strings.push_back(doc[Json::json_pointer(p)].get<std::string>());
            node = strings.empty() ? Json("x") : Json(strings[draw.Below(strings.size())]);
            what = "string " + node.dump();
            break;
        }
        case 6:
            if (node.is_array()) {
                node = Json::array({node.size() > 0 ? node[0] : Json(1), 7.5});
                what = "mixed array";
            } else {
                node = Json::array({1, 2, 3, 4, 5});
                what = "array of five";
            }
            break;
        case 7: {
            // deep nesting of objects
            Json chain = {{"name", "Deep"}};
            for (int i = 0; i < 300; ++i) chain = {{"name", "Deep"}, {"children", Json::array({chain})}};
            node = chain;
            what = "300 levels of children";
            break;
        }
        case 8: {
            const size_t cut = draw.Below(original.size());
            return {original.substr(0, cut), "file cut at byte " + std::to_string(cut)};
        }
        case 9:
            node = node.is_number() ? Json(-node.get<double>()) : Json(-5);
            what = "negated";
            break;
        default:
            node = node.is_number_integer() ? Json(node.get<long long>() * 1000 + 7) : Json(1e9);
            what = "made huge";
            break;
    }
    if (!replacementText.empty()) node = "@@mutant@@";
    std::string text = doc.dump(1);
    if (!replacementText.empty()) text.replace(text.find(MARK), std::strlen(MARK), replacementText);
    return {text, what + " at " + (at.empty() ? "/" : at)};
}

// Parts deleted from a file, as a careless edit of a template leaves it: the first component of each
// type (wherever it is), each field of that component, and each object up to two levels below the
// top ones.
std::vector<Mutant> Deletions(const std::string& original) {
    const Json doc = Json::parse(original);
    std::vector<std::string> pointers;
    CollectPointers(doc, "", pointers);
    std::vector<std::string> doomed;
    std::set<std::string> typesSeen;
    for (const std::string& at : pointers) {
        const Json::json_pointer where(at);
        if (where.empty() || where.parent_pointer().empty()) continue;
        const std::string container = where.parent_pointer().back();
        const Json& node = doc[where];
        if (container == "components" && node.is_object() && node.contains("type") && node["type"].is_string() &&
            typesSeen.insert(node["type"].get<std::string>()).second) {
            doomed.push_back(at);
            if (node.contains("fields") && node["fields"].is_object())
                for (const auto& [key, value] : node["fields"].items())
                    doomed.push_back(at + "/fields/" + EscapePointerToken(key));
        }
        const auto depth = std::count(at.begin(), at.end(), '/');
        if (container == "children" && depth <= 6) doomed.push_back(at);
    }
    std::vector<Mutant> out;
    for (const std::string& at : doomed) {
        Json copy = doc;
        const Json::json_pointer where(at);
        Json& parent = copy[where.parent_pointer()];
        std::string what;
        if (parent.is_object()) {
            what = "field '" + where.back() + "'";
            parent.erase(where.back());
        } else {
            what = copy[where].contains("type") ? "component " + copy[where]["type"].dump()
                                                : "object " + copy[where].value("name", "?");
            parent.erase(parent.begin() + static_cast<long>(std::stoul(where.back())));
        }
        out.push_back({copy.dump(1), what + " deleted at " + at});
    }
    return out;
}

// A copy of the assets folder, so mutants never touch the shipped files.
class AssetsCopy {
public:
    AssetsCopy() {
        std::string folder = (fs::temp_directory_path() / "mowfield-mutants-XXXXXX").string();
        if (!mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
        root = folder;
        fs::copy(MOWFIELD_SOURCE_ASSETS, root / "assets", fs::copy_options::recursive);
    }
    ~AssetsCopy() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path Assets() const { return root / "assets"; }
    fs::path root;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Loads the main scene from `assets` as the game does and plays a few frames. Returns the load error,
// or an empty string when the scene loaded and played.
// Progress is not stored: the level manager plays a new game without a store.
std::string LoadAndPlay(const fs::path& assets, bool completeAField = false) {
    Scene scene;
    scene.Systems().Add<GameSession>().startNewGame = true;
    try {
        PhysicsWorld::Install(scene, LoadPhysicsSettings(assets / "physics.json"));
    } catch (const DataError& e) {
        return e.what();
    }
    AudioSettings audio;
    audio.Mute = true;
    AudioSystem::Install(scene, audio);
    scene.Systems().Get<UISystem>();
    AssetStore store(assets);
    RegisterImageLoaders(store);
    RegisterAudioLoaders(store);
    try {
        store.LoadScene(scene, "scenes/main.json");
    } catch (const DataError& e) {
        EXPECT_EQ(scene.RootCount(), 0) << "a failed load left objects in the scene";
        return e.what();
    }
    for (int i = 0; i < FRAMES; ++i) scene.Frame().Run(FRAME_DT);
    LevelManager* level = completeAField ? scene.FindFirstActive<LevelManager>() : nullptr;
    if (level) {
        // The next field comes up; once the character is through its door the door closes, a field
        // goes back to the pool and a spare is reset at the far end of the chain.
        level->ForceClearLevel();
        for (int i = 0; i < FRAMES; ++i) scene.Frame().Run(FRAME_DT);
        GrassGenerator* next = level->CurrentGenerator();
        CharacterControll* character = level->Character.Get();
        if (next && character && next->GetObject().Parent()) {
            const Vec3 door = next->GetObject().Parent()->GetTransform().Position();
            character->GetTransform().SetPosition({door.x + 2, door.y, door.z + 20});
        }
        level->ForceClearLevel();
        for (int i = 0; i < FRAMES * 4; ++i) scene.Frame().Run(FRAME_DT);
    }
    return {};
}

// Stops the run with the mutant's description when one never finishes.
class Watchdog {
public:
    Watchdog()
        : _thread([this] {
              std::unique_lock lock(_mutex);
              while (!_stop) {
                  const uint64_t seen = _started;
                  if (!_wake.wait_for(lock, STUCK_AFTER, [&] { return _stop || _started != seen; }) && _busy) {
                      fprintf(stderr, "\nstuck on mutant: %s\n", g_current);
                      std::abort();
                  }
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }
    void Begin() {
        std::lock_guard lock(_mutex);
        ++_started;
        _busy = true;
        _wake.notify_all();
    }
    void End() {
        std::lock_guard lock(_mutex);
        _busy = false;
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    uint64_t _started = 0;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;
};

struct Corpus {
    const char* file;  // under assets/
    int mutants;
    uint64_t seed;
};

void PrintTo(const Corpus& corpus, std::ostream* out) { *out << corpus.file; }

class SceneDataMutation : public ::testing::TestWithParam<Corpus> {};

TEST_P(SceneDataMutation, EveryMutantLoadsAndPlaysOrFailsWithAMessageNamingTheFile) {
    RegisterGameTypes();
    AssetsCopy copy;
    const fs::path file = copy.Assets() / GetParam().file;
    const std::string original = ReadText(file);
    ASSERT_FALSE(original.empty()) << file;
    ASSERT_EQ(LoadAndPlay(copy.Assets()), "") << "the shipped data must load";

    signal(SIGSEGV, SayWhichMutant);
    signal(SIGABRT, SayWhichMutant);
    signal(SIGFPE, SayWhichMutant);
    signal(SIGBUS, SayWhichMutant);
    Watchdog watchdog;
    Draw draw{GetParam().seed};
    int refused = 0;
    for (int n = 0; n < GetParam().mutants; ++n) {
        const Mutant mutant = Mutate(original, draw);
        snprintf(g_current, sizeof g_current, "%s #%d: %s", GetParam().file, n, mutant.description.c_str());
        SCOPED_TRACE(g_current);
        WriteText(file, mutant.text);
        watchdog.Begin();
        const std::string error = LoadAndPlay(copy.Assets());
        watchdog.End();
        if (!error.empty()) {
            ++refused;
            EXPECT_NE(error.find(".json"), std::string::npos) << "the message names no file: " << error;
            EXPECT_NE(error.find(": "), std::string::npos) << "the message says nothing: " << error;
        }
    }
    WriteText(file, original);
    signal(SIGSEGV, SIG_DFL);
    signal(SIGABRT, SIG_DFL);
    signal(SIGFPE, SIG_DFL);
    signal(SIGBUS, SIG_DFL);
    // most mutants break the file; a mutation that breaks nothing at all would test nothing
    EXPECT_GT(refused, GetParam().mutants / 4);
}

class SceneDataDeletion : public ::testing::TestWithParam<const char*> {};

TEST_P(SceneDataDeletion, AFileWithAPartDeletedLoadsAndPlaysOrFailsWithAMessageNamingTheFile) {
    RegisterGameTypes();
    AssetsCopy copy;
    const fs::path file = copy.Assets() / GetParam();
    const std::string original = ReadText(file);
    signal(SIGSEGV, SayWhichMutant);
    signal(SIGABRT, SayWhichMutant);
    Watchdog watchdog;
    int tried = 0;
    for (const Mutant& mutant : Deletions(original)) {
        snprintf(g_current, sizeof g_current, "%s: %s", GetParam(), mutant.description.c_str());
        SCOPED_TRACE(g_current);
        WriteText(file, mutant.text);
        watchdog.Begin();
        const std::string error = LoadAndPlay(copy.Assets(), true);
        watchdog.End();
        if (!error.empty()) {
            EXPECT_NE(error.find(".json"), std::string::npos) << "the message names no file: " << error;
            EXPECT_NE(error.find(": "), std::string::npos) << "the message says nothing: " << error;
        }
        ++tried;
    }
    WriteText(file, original);
    signal(SIGSEGV, SIG_DFL);
    signal(SIGABRT, SIG_DFL);
    EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(, SceneDataDeletion,
                         ::testing::Values("templates/sector_a.json", "templates/sector_b.json",
                                           "templates/sector_c.json", "templates/sector_d.json", "scenes/main.json",
                                           "templates/crate.json", "templates/carrot.json", "templates/flying_saw.json",
                                           "templates/grass_particles.json"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(
    , SceneDataMutation,
    ::testing::Values(Corpus{"scenes/main.json", 120, 1}, Corpus{"templates/sector_a.json", 50, 2},
                      Corpus{"templates/sector_b.json", 40, 3}, Corpus{"templates/sector_c.json", 40, 4},
                      Corpus{"templates/sector_d.json", 40, 5}, Corpus{"templates/grass_particles.json", 30, 6},
                      Corpus{"templates/bush.json", 15, 7}, Corpus{"templates/rock.json", 15, 8},
                      Corpus{"templates/flowerpot.json", 15, 9}, Corpus{"physics.json", 20, 10},
                      Corpus{"templates/crate.json", 20, 11}, Corpus{"templates/carrot.json", 20, 12},
                      Corpus{"templates/flying_saw.json", 15, 13}),
    [](const auto& info) {
        std::string name = info.param.file;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
}  // namespace mf::test
