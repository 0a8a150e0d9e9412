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
//
// A helper missing here does not fail quietly: the library's archive keeps
// them all in one object, so a reference to one that is not defined here
// pulls that object in, whose definitions then collide with these: the link
// of setup.exe fails with "libstdc++.a(functexcept.o): ... multiple
// definition of `std::__throw_bad_alloc()'" and the like. Were the collision
// ever allowed, the stub's size test would still catch the 50 KB.

#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

class LibraryError : public std::exception {
public:
    LibraryError() noexcept { text_[0] = '\0'; }
    const char *what() const noexcept override { return text_; }

    void append(const char *text) noexcept {
        while (*text != '\0' && length_ + 1 < sizeof text_)
            text_[length_++] = *text++;
        text_[length_] = '\0';
    }
    void append(std::size_t number) noexcept {
        char digits[24];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number != 0);
        char reversed[24];
        for (std::size_t i = 0; i < count; ++i)
            reversed[i] = digits[count - 1 - i];
        reversed[count] = '\0';
        append(reversed);
    }

private:
    char text_[256];
    std::size_t length_ = 0;
};

[[noreturn]] void raise(const char *text) {
    LibraryError error;
    error.append(text != nullptr ? text : "internal error");
    throw error;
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

// The library's formats hold %s, %zu and %lu only; anything else is copied.
void __throw_out_of_range_fmt(const char *format, ...) {
    LibraryError error;
    std::va_list arguments;
    va_start(arguments, format);
    char plain[2] = {0, 0};
    for (const char *at = format; at != nullptr && *at != '\0'; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            // As raise() does for its text: a null pointer is never read.
            const char *text = va_arg(arguments, const char *);
            error.append(text != nullptr ? text : "(null)");
            ++at;
        } else if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
            error.append(va_arg(arguments, std::size_t));
            at += 2;
        } else if (at[0] == '%' && at[1] == 'l' && at[2] == 'u') {
            error.append(static_cast<std::size_t>(va_arg(arguments, unsigned long)));
            at += 2;
        } else {
            plain[0] = *at;
            error.append(plain);
        }
    }
    va_end(arguments);
    throw error;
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
