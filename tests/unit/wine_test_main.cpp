// main() of the test programs of the Windows build.
//
// GoogleTest's own printer hands every failure and skip to
// OutputDebugStringA as well as to standard output. Under Wine on an
// emulated 32-bit machine the exception that OutputDebugStringA raises
// does not come back: the program dies on its first skipped or failed
// test, and the failure's message is lost with it. This printer forwards
// every event to GoogleTest's own, except the part results, which it
// writes itself, in the same form, to standard output only.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

class StdoutOnlyPrinter : public testing::TestEventListener {
  public:
    explicit StdoutOnlyPrinter(testing::TestEventListener *inner) : inner_(inner) {}

    void OnTestProgramStart(const testing::UnitTest &t) override { inner_->OnTestProgramStart(t); }
    void OnTestIterationStart(const testing::UnitTest &t, int i) override {
        inner_->OnTestIterationStart(t, i);
    }
    void OnEnvironmentsSetUpStart(const testing::UnitTest &t) override {
        inner_->OnEnvironmentsSetUpStart(t);
    }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest &t) override {
        inner_->OnEnvironmentsSetUpEnd(t);
    }
    void OnTestSuiteStart(const testing::TestSuite &s) override { inner_->OnTestSuiteStart(s); }
    void OnTestStart(const testing::TestInfo &t) override { inner_->OnTestStart(t); }
    void OnTestPartResult(const testing::TestPartResult &r) override {
        const char *kind = r.skipped() ? "Skipped" : r.failed() ? "Failure" : nullptr;
        if (kind == nullptr)
            return;
        std::printf("%s %s\n%s\n",
                    testing::internal::FormatFileLocation(r.file_name(), r.line_number()).c_str(), kind,
                    r.message());
        std::fflush(stdout);
    }
    void OnTestEnd(const testing::TestInfo &t) override { inner_->OnTestEnd(t); }
    void OnTestSuiteEnd(const testing::TestSuite &s) override { inner_->OnTestSuiteEnd(s); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest &t) override {
        inner_->OnEnvironmentsTearDownStart(t);
    }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest &t) override {
        inner_->OnEnvironmentsTearDownEnd(t);
    }
    void OnTestIterationEnd(const testing::UnitTest &t, int i) override {
        inner_->OnTestIterationEnd(t, i);
    }
    void OnTestProgramEnd(const testing::UnitTest &t) override { inner_->OnTestProgramEnd(t); }

  private:
    std::unique_ptr<testing::TestEventListener> inner_;
};

} // namespace

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
    if (testing::TestEventListener *printer = listeners.Release(listeners.default_result_printer()))
        listeners.Append(new StdoutOnlyPrinter(printer));
    return RUN_ALL_TESTS();
}
