// A designer aid: turns the vertices of the mesh on its own object into "Vertex" marker children, the
// kind the mowing particles read their emission strip from. It is meant to be removed once the
// markers are saved, hence its warning.
#pragma once

#include "engine/scene/Component.h"

namespace mf {

class MeshVerticesToSceneObjects : public Component {
    MF_TYPE(MeshVerticesToSceneObjects)
public:
    static constexpr const char* MARKER_NAME = "Vertex";

    void OnStart() override;
};

}  // namespace mf
