/*
 * Makes a uniquely named folder in the system's temporary directory and deletes it, contents
 * included, when the object goes.
 */
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace mf::test {

TempFolder::TempFolder(std::string_view tag) {
    std::string name = (std::filesystem::temp_directory_path() / ("mowfield-" + std::string(tag) + "-XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so name then holds the real path.
    if (!mkdtemp(name.data()))
        throw std::runtime_error("cannot make a temporary folder " + name + ": " + std::strerror(errno));
    _path = name;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(_path, ignored);
}

}  // namespace mf::test
