#include "extract/staging_writer.h"

#include <algorithm>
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

// What a writer that wrote every block on its own would have shown: one
// advance per block, a block ending after IO_BLOCK bytes, before the byte at
// total - 1 and before every byte after it, and at the final flush.
std::vector<test::ScriptedHost::Shown> shownBlockByBlock(std::size_t length, std::int32_t total) {
    test::ScriptedHost host;
    ProgressCounters progress;
    progress.total = total;
    std::int32_t block = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (block == static_cast<std::int32_t>(IO_BLOCK) ||
            static_cast<std::int64_t>(i) + 1 >= total) {
            if (block > 0)
                advance(progress, host, block);
            block = 0;
        }
        ++block;
    }
    if (block > 0)
        advance(progress, host, block);
    return host.shown;
}

TEST_F(StagingWriterTest, GathersWholeBlocksAndFlushesTheRest) {
    const std::uint64_t whole = STAGING_WRITE_SIZE;
    const int wholeAt = static_cast<int>(whole) + 1; // the byte after the last gathered block
    const struct {
        const char *name;
        std::size_t length;
        std::int32_t total; // progressTotal as the run sets it
        std::size_t chunk;
        std::vector<Write> writes;
    } cases[] = {
        {"5000 bytes", 5000, 5000 + 5 * 333, 1, {{FINAL_FLUSH, 5000}}},
        {"exactly two blocks", 4096, 4096 + 3 * 455, 1, {{FINAL_FLUSH, 4096}}},
        {"empty stream", 0, 0, 1, {}},
        {"10 bytes, fileUnit 0", 10, 10, 1, {{10, 9}, {FINAL_FLUSH, 1}}},
        // A final match running past the stream: a flush before each extra byte.
        {"overshoot by 3", 13, 10, 1, {{10, 9}, {11, 1}, {12, 1}, {13, 1}, {FINAL_FLUSH, 1}}},
        // Taken block by block.
        {"one request of 5000", 5000, 6000, 5000, {{FINAL_FLUSH, 5000}}},
        {"one write and a bit", whole + 5, 1000000, 1, {{wholeAt, whole}, {FINAL_FLUSH, 5}}},
        {"three writes",
         2 * whole + 4464,
         1000000,
         1,
         {{wholeAt, whole}, {2 * wholeAt - 1, whole}, {FINAL_FLUSH, 4464}}},
        // fileUnit 0: the stream's last byte is written on its own, with the
        // blocks gathered before it.
        {"whole writes, fileUnit 0",
         whole + 2048,
         static_cast<std::int32_t>(whole) + 2048,
         1,
         {{wholeAt, whole}, {wholeAt + 2047, 2047}, {FINAL_FLUSH, 1}}},
        {"requests of a block",
         whole + 4000,
         1000000,
         IO_BLOCK,
         {{static_cast<int>(whole / IO_BLOCK) + 1, whole}, {FINAL_FLUSH, 4000}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        host = test::ScriptedHost{};
        progress.total = c.total;
        StagingWriter writer(handOver(), progress, host, keepGoing);
        const auto bytes = pattern(c.length);
        EXPECT_EQ(feed(writer, bytes, c.chunk), c.writes);
        EXPECT_EQ(progress.done, static_cast<std::int32_t>(c.length));
        EXPECT_EQ(keepGoing, 1);
        EXPECT_EQ(writer.writeError(), 0u);
        closeStaging();
        EXPECT_EQ(test::readWholeFile(path), bytes);
        // The bar passes through the same percentages, at the same counts.
        const auto expected = shownBlockByBlock(c.length, c.total);
        ASSERT_EQ(host.shown.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(host.shown[i].percent, expected[i].percent) << i;
            EXPECT_EQ(host.shown[i].done, expected[i].done) << i;
        }
    }
}

// A match of run bytes that the decoder writes through reserve() ends up as
// its bytes handed over one at a time would: the same writes of the staging
// file, the same content, the same percentages at the same counts. Runs that
// reserve() refuses go one byte at a time.
TEST_F(StagingWriterTest, AReservedRunIsStoredAsItsBytesOneByOne) {
    const std::size_t whole = STAGING_WRITE_SIZE;
    const struct {
        std::size_t length;
        std::int32_t total;
        std::uint16_t run;
    } cases[] = {
        {whole + 3000, 1000000, 60},
        {whole + 3000, 1000000, 3},
        {3 * IO_BLOCK, 3 * IO_BLOCK, 7},     // fileUnit 0: the last byte on its own
        {2 * IO_BLOCK + 5, 2 * IO_BLOCK, 9}, // a last match running past the stream
        {whole, static_cast<std::int32_t>(whole) + 1, 2048},
    };
    std::size_t reserved = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes in runs of " << c.run);
        const auto bytes = pattern(c.length);
        std::vector<std::uint64_t> sizes[2];
        std::vector<test::ScriptedHost::Shown> shown[2];
        for (const bool useReserve : {false, true}) {
            start();
            host = test::ScriptedHost{};
            progress.total = c.total;
            StagingWriter writer(handOver(), progress, host, keepGoing);
            std::uint64_t before = 0;
            auto note = [&] {
                const std::uint64_t now = stagingSize();
                if (now != before)
                    sizes[useReserve].push_back(now - before);
                before = now;
            };
            for (std::size_t at = 0; at < bytes.size(); at += c.run) {
                const std::size_t run = std::min<std::size_t>(c.run, bytes.size() - at);
                std::uint8_t *room =
                    useReserve ? writer.reserve(static_cast<std::uint16_t>(run)) : nullptr;
                if (room != nullptr) {
                    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), run, room);
                    ++reserved;
                    note();
                    continue;
                }
                for (std::size_t i = at; i < at + run; ++i) {
                    std::uint8_t b = bytes[i];
                    std::uint16_t actual = 0;
                    writer(&b, 1, actual);
                    EXPECT_EQ(actual, 1);
                    note();
                }
            }
            std::uint8_t unused = 0;
            std::uint16_t actual = 0;
            writer(&unused, 0, actual);
            note();
            shown[useReserve] = host.shown;
            EXPECT_EQ(progress.done, static_cast<std::int32_t>(c.length));
            closeStaging();
            EXPECT_EQ(test::readWholeFile(path), bytes);
        }
        EXPECT_EQ(sizes[1], sizes[0]);
        ASSERT_EQ(shown[1].size(), shown[0].size());
        for (std::size_t i = 0; i < shown[0].size(); ++i) {
            EXPECT_EQ(shown[1][i].percent, shown[0][i].percent) << i;
            EXPECT_EQ(shown[1][i].done, shown[0][i].done) << i;
        }
    }
    EXPECT_GT(reserved, 0u);
}

TEST_F(StagingWriterTest, StoresNothingOnceTheAbortFlagDrops) {
    start();
    progress.total = 1000000;
    StagingWriter writer(handOver(), progress, host, keepGoing);
    const auto bytes = pattern(STAGING_WRITE_SIZE + 3000);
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
    // Only the whole blocks written before the cancel; the gathered one is dropped.
    EXPECT_EQ(stagingSize(), STAGING_WRITE_SIZE);
    EXPECT_EQ(progress.done, static_cast<std::int32_t>(STAGING_WRITE_SIZE));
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
    const auto bytes = pattern(STAGING_WRITE_SIZE + 1);
    std::uint16_t actual = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t b = bytes[i];
        writer(&b, 1, actual);
        if (i < STAGING_WRITE_SIZE) {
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
