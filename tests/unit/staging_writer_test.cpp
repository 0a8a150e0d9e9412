#include "extract/staging_writer.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "scripted_host.h"
#include "test_support.h"

namespace orvanta {
namespace {

constexpr int FINAL_FLUSH = 0;

struct Write {
    int atRequest; // 1-based request that caused it, FINAL_FLUSH for the final flush
    std::uint64_t size;
    bool operator==(const Write &other) const {
        return atRequest == other.atRequest && size == other.size;
    }
};

void PrintTo(const Write &w, std::ostream *os) {
    *os << "{" << w.atRequest << ", " << w.size << "}";
}

std::vector<std::uint8_t> pattern(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    std::uint32_t x = 12345;
    for (auto &b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return bytes;
}

class StagingWriterTest : public testing::Test {
protected:
    // A fresh state writing to a new, empty staging file.
    void start(platform::Access access = platform::Access::ReadWrite) {
        closeStaging();
        progress = ProgressCounters{};
        const auto disposition = access == platform::Access::Read
                                     ? platform::Disposition::OpenExisting
                                     : platform::Disposition::CreateAlways;
        ASSERT_EQ(
            platform::openFile(path, access, platform::Share::ReadWrite, disposition, staging), 0u);
        owned = true;
        keepGoing = 1;
    }
    // The staging file for a writer, which owns it from then on.
    platform::FileHandle handOver() {
        owned = false;
        return staging;
    }
    void closeStaging() {
        if (owned && staging != platform::INVALID_FILE)
            platform::closeFile(staging);
        staging = platform::INVALID_FILE;
        owned = false;
    }
    void TearDown() override { closeStaging(); }
    std::uint64_t stagingSize() {
        std::uint64_t size = 0;
        EXPECT_EQ(platform::fileSize(staging, size), 0u);
        return size;
    }
    // Feeds the bytes in requests of `chunk`, then the final flush; returns the
    // growth of the staging file after each request.
    std::vector<Write> feed(StagingWriter &writer, const std::vector<std::uint8_t> &bytes,
                            std::size_t chunk = 1) {
        std::vector<Write> writes;
        std::uint64_t before = stagingSize();
        auto note = [&](int request) {
            const std::uint64_t now = stagingSize();
            if (now != before)
                writes.push_back({request, now - before});
            before = now;
        };
        int request = 0;
        for (std::size_t at = 0; at < bytes.size(); at += chunk) {
            std::vector<std::uint8_t> piece(
                bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + chunk)));
            std::uint16_t actual = 0;
            writer(piece.data(), static_cast<std::uint16_t>(piece.size()), actual);
            ++request;
            note(request);
            if (keepGoing != 0) {
                EXPECT_EQ(actual, piece.size());
            }
        }
        std::uint8_t unused = 0;
        std::uint16_t actual = 99;
        writer(&unused, 0, actual);
        note(FINAL_FLUSH);
        return writes;
    }

    test::TempDir dir;
    std::string path = dir.file("1.$$$");
    platform::FileHandle staging = platform::INVALID_FILE;
    bool owned = false;
    std::int32_t keepGoing = 0;
    ProgressCounters progress;
    test::ScriptedHost host;
};

TEST_F(StagingWriterTest, WritesWholeBlocksAndFlushesTheRest) {
    const struct {
        const char *name;
        std::size_t length;
        std::int32_t total; // progressTotal as the run sets it
        std::size_t chunk;
        std::vector<Write> writes;
    } cases[] = {
        {"5000 bytes", 5000, 5000 + 5 * 333, 1, {{2049, 2048}, {4097, 2048}, {FINAL_FLUSH, 904}}},
        {"exactly two blocks", 4096, 4096 + 3 * 455, 1, {{2049, 2048}, {FINAL_FLUSH, 2048}}},
        {"empty stream", 0, 0, 1, {}},
        {"10 bytes, fileUnit 0", 10, 10, 1, {{10, 9}, {FINAL_FLUSH, 1}}},
        // A final match running past the stream: a flush before each extra byte.
        {"overshoot by 3", 13, 10, 1, {{10, 9}, {11, 1}, {12, 1}, {13, 1}, {FINAL_FLUSH, 1}}},
        // Taken block by block; both full blocks are written within the request.
        {"one request of 5000", 5000, 6000, 5000, {{1, 4096}, {FINAL_FLUSH, 904}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        progress.total = c.total;
        StagingWriter writer(handOver(), progress, host, keepGoing);
        const auto bytes = pattern(c.length);
        EXPECT_EQ(feed(writer, bytes, c.chunk), c.writes);
        EXPECT_EQ(progress.done, static_cast<std::int32_t>(c.length));
        EXPECT_EQ(keepGoing, 1);
        EXPECT_EQ(writer.writeError(), 0u);
        closeStaging();
        EXPECT_EQ(test::readWholeFile(path), bytes);
    }
}

TEST_F(StagingWriterTest, StoresNothingOnceTheAbortFlagDrops) {
    start();
    progress.total = 10000;
    StagingWriter writer(handOver(), progress, host, keepGoing);
    const auto bytes = pattern(3000);
    std::uint16_t actual = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes[i];
        writer(&b, 1, actual);
    }
    keepGoing = 0;
    std::uint8_t b = 1;
    writer(&b, 1, actual);
    EXPECT_EQ(actual, 0);
    writer(&b, 0, actual);
    // Only the whole block written before the cancel.
    EXPECT_EQ(stagingSize(), 2048u);
    EXPECT_EQ(progress.done, 2048);
}

TEST_F(StagingWriterTest, AFailedWriteStopsTheRunAndKeepsItsCode) {
    start();
    start(platform::Access::Read);
    std::uint32_t written = 0;
    const std::uint8_t probe = 0;
    const std::uint32_t expected = platform::writeFile(staging, &probe, 1, written);
    ASSERT_NE(expected, 0u);

    progress.total = 100000;
    StagingWriter writer(handOver(), progress, host, keepGoing);
    const auto bytes = pattern(2049);
    std::uint16_t actual = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes[i];
        writer(&b, 1, actual);
        if (i < 2048) {
            ASSERT_EQ(actual, 1) << i;
        }
    }
    EXPECT_EQ(actual, 0) << "the byte after the failed flush is not stored";
    EXPECT_EQ(keepGoing, 0);
    EXPECT_EQ(writer.writeError(), expected);
    EXPECT_EQ(progress.done, 0);
    EXPECT_EQ(stagingSize(), 0u);
}

} // namespace
} // namespace orvanta
