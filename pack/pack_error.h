#pragma once
// The one exception type of the packer. Its message names the manifest key,
// block field or file concerned, so the command line can show it as it is.

#include <stdexcept>
#include <string>

namespace orvanta {

class EPackError : public std::runtime_error {
public:
    explicit EPackError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace orvanta
