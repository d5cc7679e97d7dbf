// Development tool: writes the push-normals image the grass shader bends blades with. Every pixel
// holds the unit direction away from the image centre, mapped from -1..1 to 0..1 in red (x) and blue
// (y). Put it on an object in a tools scene; it writes the file as soon as it is active.
#pragma once

#include <filesystem>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace mf {

class TMP : public Component {
    MF_TYPE(TMP)
public:
    static constexpr int IMAGE_SIZE = 512;
    // The centre the directions point away from; pixel 255, not 256, in both axes.
    static constexpr int CENTER = 255;

    void OnCreate() override;

    // The colour of pixel (x, y): the zero direction at the centre itself.
    static Rgba PushNormal(int x, int y);
    // "<application data folder>/Textures/grassPushNormals.tga"; the data folder is the one holding
    // the player's progress.
    static std::filesystem::path OutputPath();
};

}  // namespace mf
