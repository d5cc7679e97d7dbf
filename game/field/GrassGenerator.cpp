#include "game/field/GrassGenerator.h"

#include <cmath>

#include "engine/core/Random.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "game/core/Layers.h"
#include "game/field/EntitiesPlacer.h"
#include "game/field/GrassGround.h"
#include "game/field/LODHandler.h"
#include "game/field/StandingBladesMesh.h"
#include "game/mowing/ShadowBlit.h"
#include "game/objects/CutInteruction.h"

namespace mf {

namespace {
constexpr int N = FieldParams::TEXTURE_SIZE;
constexpr float L = FieldParams::MAX_FIELD_LENGTH;
// The field camera draws only the pushers into the push map.
constexpr int PUSH_MAP_LAYER_MASK = 1 << GameLayers::PUSH;
// Blades near the far corner always stay in the reduced mesh; beyond, only bands survive.
constexpr Vec3 LOD_CENTRE{L, 0, L};
constexpr float LOD_KEEP_DISTANCE = 18.0f;
constexpr float LOD_BAND = 0.9f;

void ClearPushMap(RenderTexture& pushMap, Texture2D* clear) {
    if (clear) Graphics::Blit(*clear, pushMap);
}
}  // namespace

SceneObject& GrassGenerator::SectorRoot() const {
    SceneObject* parent = GetObject().Parent();
    return parent ? *parent : GetObject();
}

RenderTexture* GrassGenerator::PushMap() const { return FieldCamera ? FieldCamera->targetTexture.get() : nullptr; }

// What a field cannot be grown without; the sector templates are checked when they load.
std::string GrassGenerator::MissingSceneData() const {
    const SceneObject& self = GetObject();
    if (!self.FindComponentInChildren<Camera>(true)) return "no Camera (the field camera) on the object or below it";
    if (!self.FindComponent<GrassGround>()) return "no GrassGround on the object";
    if (!self.FindComponent<ShadowBlit>()) return "no ShadowBlit on the object";
    if (!self.FindComponent<MeshRenderer>()) return "no MeshRenderer on the object";
    if (!self.FindComponent<MeshFilter>()) return "no MeshFilter on the object";
    if (_grassTextures.empty()) return "_grassTextures is empty (a shape texture and at least one colour texture)";
    for (size_t i = 0; i < _grassTextures.size(); ++i) {
        const Texture2D* t = _grassTextures[i].get();
        if (!t) return "_grassTextures/" + std::to_string(i) + " is not set";
        if (t->Width() < N || t->Width() % N != 0 || t->Height() < t->Width())
            return "_grassTextures/" + std::to_string(i) + " is " + std::to_string(t->Width()) + " x " +
                   std::to_string(t->Height()) + " pixels; a field texture is a square of a multiple of 128";
    }
    return {};
}

void GrassGenerator::Generate(const std::vector<Rgba>* colors, int levelTextureIndex,
                              std::shared_ptr<Texture2D> clearTexture) {
    _clearTexture = std::move(clearTexture);
    SceneObject& root = SectorRoot();
    Field = std::make_shared<FieldData>();
    Field->name = root.Name();
    SetFieldData(*Field);
    _grassGround = GetObject().FindComponent<GrassGround>();

    if (colors) {
        Field->Params.ResetField(*colors);
        _grassGround->Setup((*colors)[0]);
    } else {
        int k = 0;
        Field->Params.ResetFieldFrom(levelTextureIndex, k);
        _grassGround->Setup(_grassTextures[static_cast<size_t>(k)]);
    }

    GrassAndShadowUpdate = GetObject().FindComponent<ShadowBlit>();
    GrassAndShadowUpdate->Setup(Field);

    std::vector<CutInteruction*> fences;
    root.FindComponentsInChildren<CutInteruction>(fences);
    _fences.assign(fences.begin(), fences.end());
    for (CutInteruction* fence : fences) {
        fence->Setup();
        if (fence->ObstacleType == InteructionType::Fence) fence->DisableCollider();
    }
    std::vector<EntitiesPlacer*> placers;
    root.FindComponentsInChildren<EntitiesPlacer>(placers);
    _entityPlacers.assign(placers.begin(), placers.end());
    for (EntitiesPlacer* placer : placers) placer->Setup();

    GetObject().FindComponent<MeshRenderer>()->SetMaterial(Field->Params.grassMaterial);
    BuildMeshes();
}

void GrassGenerator::SetFieldData(FieldData& filedData) {
    FieldParams& params = filedData.Params;
    params.SetGrassTransform(&GetObject());
    params.grassMaterial = _grassMaterial ? _grassMaterial->Copy() : std::make_shared<Material>();
    params.shadowMaterial = _shadowMaterial ? _shadowMaterial->Copy() : std::make_shared<Material>();

    FieldCamera = GetObject().FindComponentInChildren<Camera>(true);
    FieldCamera->cullingMask = PUSH_MAP_LAYER_MASK;
    // The camera may not have been created yet: its creation hook reads the clear mode from `clear`.
    FieldCamera->clear = "nothing";
    FieldCamera->clearMode = CameraClear::Nothing;

    auto pushMap = std::make_shared<RenderTexture>(N, N, false);
    pushMap->name = SectorRoot().Name() + "_PushMap";
    ClearPushMap(*pushMap, _clearTexture.get());
    FieldCamera->targetTexture = pushMap;
    params.grassMaterial->SetTexture("_PushMap", pushMap);

    filedData.GrassLeft = 1.0f;
    params.potentialScrapsList.clear();
    // The lists the mower fills every frame hold at most one entry per blade: sized once here, they
    // never grow during play.
    params.potentialScrapsList.reserve(FieldParams::BLADE_COUNT);
    params.ReserveQueryLists();
    int grassCount = 0;
    params.CacheTextures(_grassTextures, grassCount);
    filedData.InitialGrassCount = grassCount;

    const float d = params.GrassDensity();
    params.grassPositions.assign(FieldParams::BLADE_COUNT, Vec3::Zero());
    for (int r = 0; r < N; ++r)
        for (int c = 0; c < N; ++c) params.grassPositions[static_cast<size_t>(r * N + c)] = {d * c, 0, d * r};
}

void GrassGenerator::BuildMeshes() {
    FieldParams& params = Field->Params;
    Random& random = Random::Shared();
    const float d = params.GrassDensity();
    const Vec3 origin = GetTransform().Position();

    struct Lists {
        std::vector<Vec3> vertices;
        std::vector<Vec2> uvs;
        std::vector<Rgba> colors;
        std::vector<uint32_t> triangles;
        std::vector<Vec3> normals;
        void Add(Vec3 v, Vec2 uv, Rgba color) {
            vertices.push_back(v);
            uvs.push_back(uv);
            colors.push_back(color);
            normals.push_back(Vec3::Up());
        }
    };
    Lists lod[2];
    std::array<std::vector<int>, 2> bladeCells;  // the cell whose texel each blade shows, as the shader picks it
    // Room for every blade in both meshes up front: four vertices a blade in the full mesh, three in
    // the reduced one.
    for (int level = 0; level < 2; ++level) {
        const size_t vertices = static_cast<size_t>(FieldParams::BLADE_COUNT) * (level == 0 ? 4 : 3);
        lod[level].vertices.reserve(vertices);
        lod[level].uvs.reserve(vertices);
        lod[level].colors.reserve(vertices);
        lod[level].normals.reserve(vertices);
        bladeCells[static_cast<size_t>(level)].reserve(FieldParams::BLADE_COUNT);
        lod[level].triangles.reserve(static_cast<size_t>(FieldParams::BLADE_COUNT) * (level == 0 ? 6 : 3));
    }

    for (int r = 0; r < N; ++r) {
        for (int c = 0; c < N; ++c) {
            if (r == N - 1 && c == N - 1) break;  // the last cell never gets a blade
            const float rx = random.Range(-_positionRandom, _positionRandom);
            const float rz = random.Range(-_positionRandom, _positionRandom);
            const Vec3 b{c * d + rx, 0, r * d + rz};

            bool inside = false;
            const std::array<int, 4> cells = params.GetIndicesClosestTo(b + origin, inside);
            Rgba color = Rgba::White();
            int empty = 0;
            for (int cell : cells) {
                if (params.grassMask[static_cast<size_t>(cell)] < 1) color.a = 0;
                if (params.grassColors[static_cast<size_t>(cell)].a < 1) ++empty;
            }
            if (empty == 4) continue;

            const float dist = Distance(LOD_CENTRE, b);
            const float q = dist / L;
            const float f = std::sin(std::pow(6.0f, q) * q * PI);
            const bool inReduced = dist <= LOD_KEEP_DISTANCE || std::fabs(f) >= LOD_BAND;

            const float tw = random.Range(-_thicknessRandom, _thicknessRandom);
            const float t1 = random.Range(-_tiltRandom, _tiltRandom);
            const float t2 = random.Range(-_tiltRandom, _tiltRandom);
            const float t3 = random.Range(-_tiltRandom, _tiltRandom);
            const float th = random.Range(-_heightRandom, _heightRandom);
            const float w = _grassSize + tw;
            const float h = _grassHeight + th;
            const Vec3 left = b - Vec3{w, 0, 0};
            const Vec3 tip = b + Vec3{t1 + 0.25f, h + t2, t3 + 0.25f};
            const Vec3 right = b + Vec3{w, 0, 0};
            const Vec3 back = b + Vec3{-w, 0, 2 * w};
            const Vec2 uv{b.x / L, b.z / L};
            const int cell = ClampInt(static_cast<int>(std::floor(uv.y * N + 0.5f)), 0, N - 1) * N +
                             ClampInt(static_cast<int>(std::floor(uv.x * N + 0.5f)), 0, N - 1);

            lod[0].Add(left, uv, color);
            lod[0].Add(tip, uv, color);
            lod[0].Add(right, uv, color);
            lod[0].Add(back, uv, color);
            bladeCells[0].push_back(cell);
            if (inReduced) {
                bladeCells[1].push_back(cell);
                lod[1].Add(tip, uv, color);
                lod[1].Add(right, uv, color);
                lod[1].Add(back, uv, color);
            }
        }
    }

    for (uint32_t b = 0; b < lod[0].vertices.size(); b += 4)
        lod[0].triangles.insert(lod[0].triangles.end(), {b, b + 1, b + 2, b, b + 3, b + 1});
    for (uint32_t b = 0; b < lod[1].vertices.size(); b += 3)
        lod[1].triangles.insert(lod[1].triangles.end(), {b, b + 1, b + 2});

    std::array<std::shared_ptr<Mesh>, 2> meshes;
    for (int k = 0; k < 2; ++k) {
        auto mesh = std::make_shared<Mesh>();
        mesh->name = "LOD" + std::to_string(k);
        mesh->SetVertices(std::move(lod[k].vertices));
        mesh->SetTriangles(std::move(lod[k].triangles), 0);
        mesh->SetUVs(std::move(lod[k].uvs));
        mesh->SetColors(std::move(lod[k].colors));
        mesh->SetNormals(std::move(lod[k].normals));
        meshes[static_cast<size_t>(k)] = std::move(mesh);
    }
    GetObject().AddComponent<StandingBladesMesh>()->Setup(
        Field, meshes,
        {StandingBladesMesh::BladeShape{4, {0, 1, 2, 0, 3, 1}}, StandingBladesMesh::BladeShape{3, {0, 1, 2}}},
        bladeCells);
    LOD = GetObject().AddComponent<LODHandler>();
    LOD->Setup(std::move(meshes));
}

void GrassGenerator::ResetGrass(const std::vector<Rgba>& colors) {
    Field->Params.ResetField(colors);
    _grassGround->Setup(colors[0]);
    ResetSector();
}

void GrassGenerator::ResetGrass(int levelTextureIndex) {
    int k = 0;
    Field->Params.ResetFieldFrom(levelTextureIndex, k);
    _grassGround->Setup(_grassTextures[static_cast<size_t>(k)]);
    ResetSector();
}

void GrassGenerator::ResetSector() {
    if (RenderTexture* pushMap = PushMap()) ClearPushMap(*pushMap, _clearTexture.get());
    for (const Ref<EntitiesPlacer>& placer : _entityPlacers) {
        placer->Clear();
        placer->Fill();
    }
    ResetFencesAndBorders();
}

void GrassGenerator::ResetFencesAndBorders() {
    SceneObject& entry = Borders[0]->GetObject();
    entry.SetActive(true);
    entry.GetTransform().Translate({FieldParams::DOOR_SHIFT, 0, 0});
    Borders[1]->GetObject().SetActive(true);
    if (_isFenceInactive) {
        _fences.front()->GetObject().Parent()->Parent()->SetActive(true);
        _fences.back()->GetObject().Parent()->Parent()->SetActive(true);
        _isFenceInactive = false;
    } else {
        for (const Ref<CutInteruction>& fence : _fences) {
            fence->Restore();
            fence->DisableCollider();
        }
    }
}

void GrassGenerator::EnableFence() {
    for (const Ref<CutInteruction>& fence : _fences) fence->EnableCollider();
}

void GrassGenerator::HideFence() {
    if (_fences.empty()) return;
    _fences.front()->GetObject().Parent()->Parent()->SetActive(false);
    _fences.back()->GetObject().Parent()->Parent()->SetActive(false);
    _isFenceInactive = true;
}

MF_REFLECT(GrassGenerator) {
    MF_FIELD(Borders);
    MF_FIELD(_grassTextures);
    MF_FIELD(_grassMaterial);
    MF_FIELD(_shadowMaterial);
    MF_FIELD(_grassSize);
    MF_FIELD(_grassHeight);
    MF_FIELD(_heightRandom);
    MF_FIELD(_tiltRandom);
    MF_FIELD(_positionRandom);
    MF_FIELD(_thicknessRandom);
}

}  // namespace mf
