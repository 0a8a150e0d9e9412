// libstdc++ raises its own errors (a string or vector asked for more than it
// can hold, an index out of range, ...) through the std::__throw_* functions,
// which its archive keeps together in one object. Any one of them brings all,
// and with them std::logic_error and std::runtime_error, whose constructors
// keep their text in the library's reference-counted string: about 50 KB of
// setup.exe for errors that only a fault of the program raises. These
// definitions take the library's place at link time. They throw what the
// library throws where that costs nothing (std::bad_alloc and its kin), and
// otherwise an exception whose what() is the library's text, which the
// installer's handlers (they catch std::exception) report the same way.

#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryError : public std::exception {
public:
    explicit LibraryError(const char *text) noexcept : text_(text) {}
    const char *what() const noexcept override { return text_; }

private:
    const char *text_;
};

[[noreturn]] void raise(const char *text) {
    throw LibraryError(text != nullptr ? text : "internal error");
}

} // namespace

namespace std {

void __throw_bad_alloc() {
    throw bad_alloc();
}

void __throw_bad_array_new_length() {
    throw bad_array_new_length();
}

void __throw_bad_cast() {
    throw bad_cast();
}

void __throw_bad_typeid() {
    throw bad_typeid();
}

void __throw_bad_exception() {
    throw bad_exception();
}

void __throw_logic_error(const char *text) {
    raise(text);
}

void __throw_domain_error(const char *text) {
    raise(text);
}

void __throw_invalid_argument(const char *text) {
    raise(text);
}

void __throw_length_error(const char *text) {
    raise(text);
}

void __throw_out_of_range(const char *text) {
    raise(text);
}

// The text is a printf format; its arguments are left out.
void __throw_out_of_range_fmt(const char *format, ...) {
    raise(format);
}

void __throw_runtime_error(const char *text) {
    raise(text);
}

void __throw_range_error(const char *text) {
    raise(text);
}

void __throw_overflow_error(const char *text) {
    raise(text);
}

void __throw_underflow_error(const char *text) {
    raise(text);
}

} // namespace std
