#pragma once
// One installation of a package at a time: a named mutex per package, held
// from start to end, and the backdrop of the run that holds it marked so that
// a second run can bring it to the front.

#include <windows.h>

#include <string>

namespace orvanta {

class SingleInstance {
public:
    // identity: packageIdentity of the package.
    explicit SingleInstance(const std::string &identity);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another run of the same package holds the mutex (also when
    // another user's run does, whose mutex this one may not open).
    bool first() const { return first_; }

private:
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};

// Marks window as the backdrop of the run of this package.
void markPackageWindow(HWND window, const std::string &identity);
// Brings the marked backdrop's active dialog (or the backdrop) to the front;
// false when no such window is found.
bool bringPackageWindowForward(const std::string &identity);

} // namespace orvanta
