#pragma once
// The "did you mean" of a misspelt word: the closest of the words a reader
// knows, when it is near enough to be a slip of the keyboard.

#include <string>
#include <vector>

namespace orvanta {

// Edits between two words (insert, delete, replace), a swap of neighbours
// counting as one ("lsit" is one from "list").
std::size_t editDistance(const std::string &a, const std::string &b);

// The known word fewest edits from given, when that is at most two and
// fewer than the word's length; empty when none is that near.
std::string nearestWord(const std::string &given, const std::vector<std::string> &known);

} // namespace orvanta
