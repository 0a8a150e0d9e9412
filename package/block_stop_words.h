#pragma once
// The tools' words for where a walk of a package file stopped.

#include <string>

#include "format/setup_data.h"

namespace orvanta {

// What stopped the walk, as one clause after the file's name ("the trailer
// points outside the file (...)"); empty for Reason::None.
std::string blockStopWords(const BlockStop &stop);

} // namespace orvanta
