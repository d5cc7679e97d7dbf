// The one long-lived owner of the run: saved progress, the counters, the chain of grass fields and
// which of them is current, and the measurement of the grass left. It starts before every other
// game component (they read CurrentField and Character when they start); others reach it through
// LevelManager::Instance(). It holds the run's state for the subsystems to read and write and does
// not reach into them: the character publishes itself (RunCharacter), the fields are grown sectors.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/ui/UIRect.h"
#include "game/core/Countdown.h"
#include "game/core/GameEvent.h"
#include "game/core/Singleton.h"
#include "game/level/RunCharacter.h"

namespace mf {

class CharacterControll;
class FieldData;
class GrassGenerator;
class Prefs;

class LevelManager : public Singleton<LevelManager> {
    MF_TYPE(LevelManager)
public:
    Ref<UIRect> StarCounterUI;
    Ref<UIRect> VegasCounterUI;
    float LevelTimer = 30;
    int CurrentFieldIndex = 0;
    std::shared_ptr<ObjectTemplate> GrassMowingParticle;
    bool IsFirstBooster = true;
    std::shared_ptr<ImageTexture> ClearTexture;
    Ref<CharacterControll> Character;

    int Level() const { return CurrentFieldIndex + _savedLevel + 1; }
    FieldData* CurrentField() const;
    GrassGenerator* CurrentGenerator() const;
    int StarsCount() const { return _starsCount; }
    void SetStarsCount(int value);
    int VegetableCount() const { return _vegetableCount; }
    void SetVegetableCount(int value);
    void OnSawBonus(int value);
    void ForceClearLevel();
    int GetTextureIndex() const;

    // The chain of fields in play order, and the spares (read by diagnostics and tests).
    const std::vector<Ref<GrassGenerator>>& Fields() const { return _fields; }
    const std::vector<Ref<GrassGenerator>>& FieldsPool() const { return _fieldsPool; }
    int SavedLevel() const { return _savedLevel; }
    // Puts a field at the end of the chain (start-up does this for the sectors it lays out; tests
    // use it to make a field current).
    void AddField(GrassGenerator* generator);
    int ColorIndex() const { return _colorIndex; }
    // Completions plus doors closed so far: the frames in which the chain changes (run reports).
    int ChainEvents() const { return _chainEvents; }
    // Every blade of the fields finished in this run, and those cut so far on the current one.
    long long BladesCut() const;

    void OnStart() override;
    void OnAfterUpdate() override;
    std::string MissingSceneData() const override;

private:
    void SetColorIndex(int v);
    void RestoreProgress(Prefs& prefs);
    void CreateClearTexture();
    void CompleteField();
    void AutoSave();
    Routine CloseEnterDoor();
    // Field sequence.
    void RandomSectors();
    void InitializeColorArrays();
    void UpdateQueue();
    void AddNextField();
    // One tick of the colour schedule: a flat colour array, or nullptr for a colour texture.
    const std::vector<Rgba>* NextFieldColors();

    bool _startNewGame = false;
    int _starsCount = 0;
    int _vegetableCount = 0;
    int _savedLevel = 0;
    std::shared_ptr<IntEvent> _fieldCompleted;
    std::shared_ptr<IntEvent> _starCollect;
    std::shared_ptr<IntEvent> _vegetableCollect;
    std::vector<std::shared_ptr<ObjectTemplate>> _sectorPrefabsList;
    bool _isIllustrationsOnly = false;
    std::vector<Rgba> _fieldColors;
    std::vector<Ref<GrassGenerator>> _fields;
    std::vector<Ref<GrassGenerator>> _fieldsPool;
    std::vector<std::vector<Rgba>> _fieldColorsList;
    Countdown _colorFieldsCountdown{3};
    int _colorIndex = 0;
    int _saveVersion = 1003;
    int _nextToRetire = 0;    // the oldest chain entry still in play
    int _firstOpenDoor = -1;  // the first field whose entry door is open, -1 when none
    int _chainEvents = 0;
    Ref<RunCharacter> _runCharacter;
};

}  // namespace mf
