// Reading VAST documents (versions 2.0 to 4.x) into the game's model. The parser never expands
// entities or reads a DTD, and refuses documents over VAST_MAX_DOCUMENT_BYTES before parsing.
#pragma once

#include <cstddef>
#include <string_view>

#include "engine/sdk/vast/VastTypes.h"

namespace mf {

inline constexpr size_t VAST_MAX_DOCUMENT_BYTES = 1024 * 1024;

struct VastParseResult {
    VastDocument Document;
    VastError Error = VastError::None;  // XmlParse, Schema (not a VAST document) or Version
    std::string Message;                // what was wrong, for the log
};

VastParseResult ParseVastDocument(std::string_view xml);

// "HH:MM:SS" or "HH:MM:SS.mmm" in seconds; < 0 when the text is not a time.
float ParseVastTime(std::string_view text);
// A skipoffset attribute: a time, or a percentage of `duration`. < 0 when absent or malformed.
float ParseVastOffset(std::string_view text, float duration);

}  // namespace mf
