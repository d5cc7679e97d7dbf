// The command line every asset generator shares: one argument, the folder to write into, made when
// missing. A wrong call or a folder that cannot be made is reported on stderr, naming the folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace tools {

// 0 when `folder` is ready to write into, else the exit code to return: 2 for a wrong call, 1 when the
// folder cannot be made.
inline int OutputFolder(int argc, char** argv, const char* tool, std::filesystem::path& folder) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", tool);
        return 2;
    }
    folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "%s: cannot create %s: %s\n", tool, folder.string().c_str(), ec.message().c_str());
        return 1;
    }
    return 0;
}

}  // namespace tools
