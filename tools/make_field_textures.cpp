// Writes the grass field textures (shape and illustrations) into the given folder, normally
// assets/textures/. Output is fully deterministic so regenerating leaves the committed files as
// they are.
#include "field_textures.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argc > 0 ? argv[0] : "make_field_textures");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    for (const auto& texture : fieldtex::FieldTextures()) {
        const auto path = dir / texture.file;
        if (!fieldtex::WritePng(texture.make(), path)) {
            std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("wrote %s\n", path.string().c_str());
    }
    return 0;
}
