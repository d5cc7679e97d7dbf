// A broken scene or asset file: names the file, the place inside it (a JSON pointer such as
// /objects/0/components/1/fields/_speed) and what was expected.
#pragma once

#include <stdexcept>
#include <string>

namespace mf {

class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string where, const std::string& what)
        : std::runtime_error(file + (where.empty() ? "" : " at " + where) + ": " + what),
          _file(std::move(file)),
          _where(std::move(where)) {}

    const std::string& File() const { return _file; }
    const std::string& Where() const { return _where; }

private:
    std::string _file;
    std::string _where;
};

}  // namespace mf
