#include "game/level/LevelManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "game/core/FrameStage.h"
#include "game/core/GameSession.h"
#include "game/core/ProgressKeys.h"
#include "game/core/StoredRange.h"
#include "game/field/FieldData.h"
#include "game/field/GrassGenerator.h"
#include "game/field/GrassMeshWorkers.h"
#include "game/field/LODHandler.h"

namespace mf {

namespace {

constexpr const char* KEY_LEVEL = ProgressKeys::LEVEL;
constexpr const char* KEY_STARS = ProgressKeys::STARS;
constexpr const char* KEY_VEGETABLES = ProgressKeys::VEGETABLES;
constexpr const char* KEY_VERSION = ProgressKeys::VERSION;
constexpr const char* KEY_FIRST_BOOSTER = ProgressKeys::FIRST_BOOSTER;
// Must not be smaller than CHAIN_LENGTH: the chain is filled from the front of the pool without
// checking that a sector is left.
constexpr int SECTOR_COUNT = 10;
constexpr int CHAIN_LENGTH = 5;
constexpr float SPARE_HEIGHT = 100.0f;
constexpr float DOOR_PASS_DISTANCE = 1.0f;
// With fewer blades than this standing, the rest are cleared, so the player need not hunt for the
// last few.
constexpr int GRASS_DONE_THRESHOLD = 5;
// Stored values are brought into these ranges: a run adds one level a field and the counters grow by
// play and bonuses, so a billion leaves room for any run without an int overflowing.
constexpr int MAX_STORED_LEVEL = 1'000'000'000;
constexpr int MAX_STORED_COUNT = 1'000'000'000;

// Level arithmetic wraps into 0..n-1 whatever the sign of the value.
int WrapIndex(int value, int n) {
    // The remainder takes the sign of `value`: -1 with n = 5 gives -1, which becomes 4. `n` must
    // be positive.
    int r = value % n;
    return r < 0 ? r + n : r;
}

int StoredInRange(Prefs& prefs, const char* key, int fallback, int lowest, int highest) {
    return BroughtIntoRange(prefs.Path().string(), key, prefs.GetInt(key, fallback), lowest, highest);
}

SceneObject* SectorRoot(GrassGenerator& g) { return g.GetObject().Parent(); }

SceneObject* ObjectOf(Component* c) { return c ? &c->GetObject() : nullptr; }

SceneObject* BorderObject(GrassGenerator& g, int index) {
    if (index >= static_cast<int>(g.Borders.size())) return nullptr;
    return ObjectOf(g.Borders[index].Get());
}

void MoveAlongX(SceneObject* o, float dx) {
    if (o) o->GetTransform().Translate({dx, 0, 0});
}

void SetActive(SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}

void SwitchField(GrassGenerator& g, bool on) {
    if (Camera* cam = g.FieldCamera.Get()) cam->GetObject().SetActive(on);
    if (GrassStatePass* pass = g.GrassAndShadowUpdate.Get()) pass->SetEnabled(on);
}

}  // namespace

FieldData* LevelManager::CurrentField() const {
    GrassGenerator* g = CurrentGenerator();
    return g ? g->Field.get() : nullptr;
}

// Null when the index lies outside the chain, which is also the case when start-up had nothing to
// lay out; callers must check.
GrassGenerator* LevelManager::CurrentGenerator() const {
    if (CurrentFieldIndex < 0 || CurrentFieldIndex >= static_cast<int>(_fields.size())) return nullptr;
    return _fields[CurrentFieldIndex].Get();
}

void LevelManager::AddField(GrassGenerator* generator) { _fields.emplace_back(generator); }

// The sign travels only in the event: -40 stores 40 but raises -40. RestoreProgress passes its
// totals negated, so a restored total reaches listeners as a negative number.
void LevelManager::SetStarsCount(int value) {
    _starsCount = value < 0 ? -value : value;
    if (_starCollect) _starCollect->Raise(value);
}

void LevelManager::SetVegetableCount(int value) {
    _vegetableCount = value < 0 ? -value : value;
    if (_vegetableCollect) _vegetableCollect->Raise(value);
}

void LevelManager::OnSawBonus(int value) { SetStarsCount(value + _starsCount); }

// Alpha 0 marks a blade as cut. The colours are written directly here, so BladesChanged has to
// follow.
void LevelManager::ForceClearLevel() {
    if (FieldData* field = CurrentField()) {
        for (Rgba& c : field->Params.grassColors) c.a = 0;
        field->Params.BladesChanged();
    }
}

// Moves on by one after three rounds of the templates. With 2 templates, a saved level of 4 and 3
// fields in the chain it is 7 / 6 = 1. It counts the fields already in `_fields`, so ask for it
// before pushing the new one.
int LevelManager::GetTextureIndex() const {
    int templates = std::max<int>(1, static_cast<int>(_sectorPrefabsList.size()));
    return (_savedLevel + static_cast<int>(_fields.size())) / (templates * 3);
}

void LevelManager::SetColorIndex(int v) { _colorIndex = v < static_cast<int>(_fieldColors.size()) ? v : 0; }

// ---- start-up ---------------------------------------------------------------------------------

// Each sector template is laid out by its anchor (its first child, where the next sector joins) and
// grown by the GrassGenerator on one of its children; the templates are checked when the scene loads.
std::string LevelManager::MissingSceneData() const {
    for (size_t i = 0; i < _sectorPrefabsList.size(); ++i) {
        const ObjectTemplate* t = _sectorPrefabsList[i].get();
        const std::string which = "_sectorPrefabsList/" + std::to_string(i);
        if (!t || !t->Prototype) return which + " is not set";
        const SceneObject& root = *t->Prototype;
        const std::string named = which + " (" + t->Path() + ")";
        if (root.ChildCount() == 0) return named + " has no anchor (its first child) for the next sector";
        const GrassGenerator* generator = root.FindComponentInChildren<GrassGenerator>(true);
        if (!generator) return named + " has no GrassGenerator under it";
        if (generator->GetObject().Parent() != &root)
            return named + ": its GrassGenerator is not on a child of the sector's top object";
    }
    return {};
}

void LevelManager::OnStart() {
    if (auto* prefs = GetScene().Systems().Find<PrefsSystem>()) RestoreProgress(prefs->Store());

    int finished = CurrentFieldIndex + _savedLevel;
    int colours = std::max<int>(1, static_cast<int>(_fieldColors.size()));
    _colorIndex = WrapIndex(finished - finished / 3, colours);
    _colorFieldsCountdown.value = 3 - WrapIndex(finished, 3);

    GetScene().GetTime().TargetFrameRate = 60;
    _runCharacter = GetScene().FindFirstActive<RunCharacter>();
    if (RunCharacter* character = _runCharacter.Get()) character->JoinRun(*this);
    CreateClearTexture();
    RandomSectors();
    if (GrassGenerator* g = CurrentGenerator()) {
        SwitchField(*g, true);
        // The start field is current from the first frame: its obstacles are armed like any field's
        // when it becomes current (its hidden first and last rows stay hidden).
        g->EnableFence();
    }
}

namespace {

// No progress of any format yet: a first start that kept only settings, or one that got as far as
// writing a new game's values.
bool NoProgressYet(const Prefs& prefs) {
    if (prefs.HasKey(KEY_VERSION)) return false;
    for (const ProgressKeys::Value& v : ProgressKeys::NEW_GAME)
        if (prefs.HasKey(v.key) && prefs.GetInt(v.key) != v.value) return false;
    return true;
}

}  // namespace

void LevelManager::RestoreProgress(Prefs& prefs) {
    auto* session = GetScene().Systems().Find<GameSession>();
    // A fresh store is of this format: it starts a new game, whose first save says so.
    const bool fresh = NoProgressYet(prefs);
    int version = fresh ? _saveVersion : prefs.GetInt(KEY_VERSION, 0);
    bool otherFormat = version != _saveVersion;
    bool newGame = fresh || _startNewGame || (session && session->startNewGame) || otherFormat;
    // Progress of another format is not played on, but it is not the game's to destroy either: keep a
    // copy before the new game's values replace it (one copy of each content, however often it is met).
    if (otherFormat) {
        try {
            bool made = false;
            std::filesystem::path copy = prefs.KeepCopy("v" + std::to_string(version), made);
            Log().warn("Saved progress {} is of format {}, not {}; {} {} and starting a new game",
                       prefs.Path().string(), version, _saveVersion, made ? "kept it as" : "it is already kept as",
                       copy.string());
        } catch (const PrefsError& e) {
            Log().error("Saved progress {} is of format {}, not {}, and could not be kept: {}; starting a new game",
                        prefs.Path().string(), version, _saveVersion, e.what());
        }
    }
    if (newGame) {
        for (const ProgressKeys::Value& v : ProgressKeys::NEW_GAME) prefs.SetInt(v.key, v.value);
        prefs.SetInt(KEY_VERSION, _saveVersion);
        SetStarsCount(0);
        SetVegetableCount(0);
        return;
    }
    _savedLevel = StoredInRange(prefs, KEY_LEVEL, 0, 0, MAX_STORED_LEVEL);
    SetStarsCount(-StoredInRange(prefs, KEY_STARS, 0, 0, MAX_STORED_COUNT));
    SetVegetableCount(-StoredInRange(prefs, KEY_VEGETABLES, 0, 0, MAX_STORED_COUNT));
    IsFirstBooster = prefs.GetInt(KEY_FIRST_BOOSTER, 1) == 1;
}

void LevelManager::CreateClearTexture() {
    ClearTexture = std::make_shared<ImageTexture>(FieldParams::TEXTURE_SIZE, FieldParams::TEXTURE_SIZE,
                                                  TextureFormat::ARGB32, false);
    for (int y = 0; y < ClearTexture->Height(); ++y)
        for (int x = 0; x < ClearTexture->Width(); ++x) ClearTexture->SetPixel(x, y, {0.5f, 0.5f, 0.5f, 1});
    ClearTexture->Apply();
}

// ---- field sequence ---------------------------------------------------------------------------

void LevelManager::InitializeColorArrays() {
    // NextFieldColors hands out pointers into this list, so it must not grow after the layout has
    // begun.
    for (const Rgba& c : _fieldColors) _fieldColorsList.emplace_back(FieldParams::BLADE_COUNT, c);
}

const std::vector<Rgba>* LevelManager::NextFieldColors() {
    // The countdown is tested first so that it ticks for every field, even when only illustrations
    // are shown. A texture field leaves the colour index where it was.
    if (_colorFieldsCountdown.Thick() || _isIllustrationsOnly) return nullptr;
    const std::vector<Rgba>* colors = &_fieldColorsList[_colorIndex];
    SetColorIndex(_colorIndex + 1);
    return colors;
}

void LevelManager::RandomSectors() {
    InitializeColorArrays();
    if (_sectorPrefabsList.empty() || _fieldColorsList.empty()) return;  // nothing to lay out
    const int templates = static_cast<int>(_sectorPrefabsList.size());
    int k = WrapIndex(CurrentFieldIndex + _savedLevel, templates);
    Vec3 p{0, SPARE_HEIGHT, 0};
    for (int i = 0; i < SECTOR_COUNT; ++i) {
        SceneObject* sector = GetScene().Instantiate(*_sectorPrefabsList[k]->Prototype, p, Quat::Identity());
        p = sector->Child(0)->GetTransform().Position();
        _fieldsPool.emplace_back(sector->FindComponentInChildren<GrassGenerator>(true));
        k = (k + 1) % templates;
    }

    // The grass meshes grow on worker threads while the fields are laid out, and are all in place
    // before anything else starts; sectors sharing field textures read them once.
    GrassMeshWorkers workers;
    FieldTextureSamples samples;
    p = Vec3::Zero();
    for (int i = 0; i < CHAIN_LENGTH; ++i) {
        GrassGenerator& g = *_fieldsPool.front();
        const std::vector<Rgba>* colors = NextFieldColors();
        g.Generate(colors, GetTextureIndex(), ClearTexture, &workers, &samples);
        if (i == 0) {
            MoveAlongX(BorderObject(g, 0), -FieldParams::DOOR_SHIFT);
            g.HideFence();
        }
        if (i <= 1) g.LOD->SetLevel(0);
        _fields.push_back(_fieldsPool.front());
        SceneObject* root = SectorRoot(g);
        root->GetTransform().SetPosition(p);
        p = root->Child(0)->GetTransform().Position();
        _fieldsPool.erase(_fieldsPool.begin());
    }

    for (const Ref<GrassGenerator>& spare : _fieldsPool) {
        GrassGenerator& g = *spare;
        int colour = Random::Shared().Range(0, static_cast<int>(_fieldColorsList.size()));
        g.Generate(&_fieldColorsList[colour], GetTextureIndex(), ClearTexture, &workers, &samples, true);
        MoveAlongX(BorderObject(g, 0), -FieldParams::DOOR_SHIFT);
        SectorRoot(g)->SetActive(false);
    }
    workers.Finish();
}

void LevelManager::UpdateQueue() {
    // Retire every field that has fallen two or more places behind, one new field for each, so a
    // second completion before the first door closed neither retires a field twice nor leaves the
    // chain short.
    while (_nextToRetire <= CurrentFieldIndex - 2) {
        // With field 3 current and `_nextToRetire` at 0, fields 0 and 1 go and two new ones come.
        // The retired field joins the back of the pool before AddNextField takes from the front,
        // so the pool is not empty there and the longest-waiting spare is used first.
        GrassGenerator& f = *_fields[_nextToRetire];
        SceneObject* root = SectorRoot(f);
        root->GetTransform().Translate({0, SPARE_HEIGHT, 0});
        f.LOD->SetLevel(1);
        root->SetActive(false);
        _fieldsPool.push_back(_fields[_nextToRetire]);
        ++_nextToRetire;
        AddNextField();
    }
}

void LevelManager::AddNextField() {
    GrassGenerator& g = *_fieldsPool.front();
    SceneObject* root = SectorRoot(g);
    SceneObject* lastRoot = SectorRoot(*_fields.back());
    root->GetTransform().SetPosition(lastRoot->Child(0)->GetTransform().Position());
    if (const std::vector<Rgba>* colors = NextFieldColors())
        g.ResetGrass(*colors);
    else
        g.ResetGrass(GetTextureIndex());
    root->SetActive(true);
    if (GrassStatePass* pass = g.GrassAndShadowUpdate.Get()) pass->Reset();
    _fields.push_back(_fieldsPool.front());
    _fieldsPool.erase(_fieldsPool.begin());
}

// ---- per frame --------------------------------------------------------------------------------

void LevelManager::OnAfterUpdate() {
    LevelTimer += GetTime().FrameTime;
    FieldData* field = CurrentField();
    if (!field) return;
    int standing = field->Params.StandingCount();
    // `standing` was counted before the clear, so with 3 of 1000 blades left GrassLeft is still
    // 0.003 in this frame and the field can complete only after a later count.
    if (standing < GRASS_DONE_THRESHOLD) ForceClearLevel();
    float n = static_cast<float>(standing);
    field->GrassLeft = n / static_cast<float>(field->InitialGrassCount != 0 ? field->InitialGrassCount : 1);
    // The last field of the chain does not complete, because there would be no field to make
    // current.
    if (field->GrassLeft == 0.0f && CurrentFieldIndex + 1 < static_cast<int>(_fields.size())) CompleteField();
}

void LevelManager::CompleteField() {
    ++_chainEvents;
    // Raised before the index moves on, so listeners still find the finished field as the current
    // one. The value counts from 1: saved level 4 and index 2 give 7.
    if (_fieldCompleted) _fieldCompleted->Raise(CurrentFieldIndex + _savedLevel + 1);
    GrassGenerator& old = *_fields[CurrentFieldIndex];
    SwitchField(old, false);
    SetActive(BorderObject(old, 1), false);
    ++CurrentFieldIndex;
    // Saved after the step forward, so the stored level is the number of finished fields and the
    // next run starts on the field just opened.
    AutoSave();
    GrassGenerator& now = *_fields[CurrentFieldIndex];
    now.EnableFence();
    SwitchField(now, true);
    SetActive(BorderObject(now, 0), false);
    if (CurrentFieldIndex + 1 < static_cast<int>(_fields.size())) _fields[CurrentFieldIndex + 1]->LOD->SetLevel(0);
    // One door routine at a time: a completion while the player has not yet walked through the last
    // open door leaves that routine to close every door opened since.
    if (_firstOpenDoor < 0) {
        // Set before the routine starts, because the routine reads it to know which doors to
        // close.
        _firstOpenDoor = CurrentFieldIndex;
        StartRoutine(CloseEnterDoor());
    }
}

void LevelManager::AutoSave() {
    auto* prefs = GetScene().Systems().Find<PrefsSystem>();
    if (!prefs) return;
    Prefs& p = prefs->Store();
    p.SetInt(KEY_LEVEL, CurrentFieldIndex + _savedLevel);
    p.SetInt(KEY_STARS, _starsCount);
    p.SetInt(KEY_VEGETABLES, _vegetableCount);
    p.SetInt(KEY_VERSION, _saveVersion);
    p.SetInt(KEY_FIRST_BOOSTER, IsFirstBooster ? 1 : 0);
}

Routine LevelManager::CloseEnterDoor() {
    for (;;) {
        RunCharacter* character = _runCharacter.Get();
        GrassGenerator* current = CurrentGenerator();
        if (character && current &&
            character->GetTransform().Position().x >=
                SectorRoot(*current)->GetTransform().Position().x + DOOR_PASS_DISTANCE)
            break;
        co_await NextFrame();
    }
    for (int k = _firstOpenDoor; k <= CurrentFieldIndex; ++k) {
        SceneObject* border = BorderObject(*_fields[k], 0);
        SetActive(border, true);
        MoveAlongX(border, -FieldParams::DOOR_SHIFT);
    }
    _firstOpenDoor = -1;
    ++_chainEvents;
    UpdateQueue();
}

MF_REFLECT(LevelManager) {
    t.Stage(FrameStage::Run);
    MF_FIELD(_startNewGame);
    MF_FIELD(StarCounterUI);
    MF_FIELD(VegasCounterUI);
    MF_FIELD(GrassMowingParticle);
    MF_FIELD(_fieldCompleted);
    MF_FIELD(_starCollect);
    MF_FIELD(_vegetableCollect);
    MF_FIELD(_sectorPrefabsList);
    MF_FIELD(_isIllustrationsOnly);
    MF_FIELD(_fieldColors);
    MF_METHOD(OnSawBonus);
    MF_METHOD(ForceClearLevel);
}

// Finished fields count in full and the current one by what is missing: a finished field of 1000
// blades and a current one of 800 with 300 standing give 1500.
long long LevelManager::BladesCut() const {
    long long cut = 0;
    for (int i = 0; i <= CurrentFieldIndex && i < static_cast<int>(_fields.size()); ++i) {
        const FieldData* field = _fields[i] ? _fields[i]->Field.get() : nullptr;
        if (!field) continue;
        cut +=
            i < CurrentFieldIndex ? field->InitialGrassCount : field->InitialGrassCount - field->Params.StandingCount();
    }
    return cut;
}

}  // namespace mf
