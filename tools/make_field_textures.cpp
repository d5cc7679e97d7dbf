// Writes the grass field textures (shape and illustrations) into the given folder, normally
// assets/textures/. Output is fully deterministic so regenerating leaves the committed files as
// they are.
#include "field_textures.h"
#include "output_folder.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    std::filesystem::path dir;
    if (const int failed = tools::OutputFolder(argc, argv, "make_field_textures", dir)) return failed;
    for (const auto& texture : fieldtex::FieldTextures()) {
        const auto path = dir / texture.File;
        if (!fieldtex::WritePng(texture.Make(), path)) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.string().c_str());
    }
    return 0;
}
