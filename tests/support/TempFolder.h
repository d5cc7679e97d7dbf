// A fresh folder for one test under the system's temporary folder, its name unique to this run
// (mowfield-<tag>-XXXXXX), removed with everything in it when the object goes. Two builds running the
// suite at once, or a test's cases side by side, never share one.
#pragma once

#include <filesystem>
#include <string_view>

namespace mf::test {

class TempFolder {
public:
    explicit TempFolder(std::string_view tag = "test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

}  // namespace mf::test
