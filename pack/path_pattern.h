#pragma once
// A pattern of a folder entry's exclude or include list, matched against
// paths below the folder as .gitignore matches them:
//
//   *.pyc          no "/" but a trailing one: the name at any level
//   docs/*.html    a "/" elsewhere: from the folder's top ("/docs" likewise)
//   *  ?           any characters within one level; one character
//   **/            any number of levels, none included ("**/x", "a/**/b")
//   /**            at the end: everything below ("a/**")
//   build/         a trailing "/": folders only
//
// A pattern that matches a folder matches everything below it. Matching is
// by the bytes of the names, so letter case counts, as on the file system
// the names come from. A backslash is refused rather than taken as an
// escape or a separator: a pattern written with Windows separators would
// otherwise match nothing.

#include <string>
#include <vector>

namespace orvanta {

class PathPattern {
public:
    // Why text is not a pattern (no backslash, no empty level, no "." or
    // ".." level, not empty); empty when it is one.
    static std::string problemOf(const std::string &text);

    // text must be a pattern (problemOf(text) empty).
    explicit PathPattern(const std::string &text);

    // path: below the folder, "/" between levels, none at either end;
    // folder: path names a folder. True when the pattern matches path or a
    // folder above it.
    bool matches(const std::string &path, bool folder) const;

    const std::string &text() const { return text_; }

private:
    std::string text_;
    std::vector<std::string> levels_; // "**" for any number of levels
    bool foldersOnly_ = false;
};

} // namespace orvanta
