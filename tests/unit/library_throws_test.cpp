// setup.exe replaces libstdc++'s std::__throw_* helpers (app/runtime/library_throws.cpp,
// linked into this test as into the installer): the library's own errors must
// still arrive as exceptions that a handler of std::exception catches, with
// the library's text, and running out of memory still as std::bad_alloc.

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

template <class Work> std::string caughtText(Work &&work) {
    try {
        work();
    } catch (const std::bad_alloc &) {
        return "bad_alloc";
    } catch (const std::exception &failure) {
        // The replacement throws none of the standard's text-carrying classes.
        EXPECT_EQ(dynamic_cast<const std::logic_error *>(&failure), nullptr);
        return failure.what();
    }
    return "nothing thrown";
}

TEST(LibraryThrows, ReachAStdExceptionHandlerWithTheLibrarysText) {
    std::vector<int> numbers(3);
    EXPECT_NE(caughtText([&] { (void)numbers.at(3); }).find("vector::_M_range_check"),
              std::string::npos);
    std::string text("abc");
    // The library's message with its numbers put in, as printf would.
    const std::string substr = caughtText([&] { (void)text.substr(4); });
    EXPECT_NE(substr.find("basic_string::substr: __pos (which is 4) > this->size() (which is 3)"),
              std::string::npos)
        << substr;
    EXPECT_NE(caughtText([&] { text.reserve(text.max_size() + 1); }).find("basic_string"),
              std::string::npos);
}

TEST(LibraryThrows, ANullTextInTheRangeFormatIsNeverRead) {
    EXPECT_EQ(caughtText([] {
                  std::__throw_out_of_range_fmt("at %s: %zu", static_cast<const char *>(nullptr),
                                                std::size_t{7});
              }),
              "at (null): 7");
}

TEST(LibraryThrows, OutOfMemoryStaysBadAlloc) {
    EXPECT_EQ(caughtText([] { std::__throw_bad_alloc(); }), "bad_alloc");
    EXPECT_EQ(caughtText([] { std::__throw_bad_array_new_length(); }), "bad_alloc");
}

} // namespace
