#include "extract/volume_reader.h"

#include <vector>

#include <gtest/gtest.h>

#include "codec/lzhuf_decoder.h"
#include "engine_package.h"
#include "platform/platform.h"
#include "scripted_host.h"
#include "test_support.h"

namespace orvanta {
namespace {

using Question = test::ScriptedHost::Question;

class VolumeReaderTest : public testing::Test {
protected:
    void SetUp() override {
        test::setEngineTexts(data);
        setupDir = dir.path() + "\\";
        // Long enough for volumes of several reads.
        content = test::sampleBytes(320000, 7);
        stream = test::encode(content);
        ASSERT_GT(stream.size(), 2 * VOLUME_READ_SIZE + 8000);
    }
    void writeVolumes(const std::vector<std::size_t> &cuts) {
        data.volumeCount = static_cast<std::uint8_t>(test::writeVolumes(setupDir, stream, cuts));
    }
    // The run's starting state, volume 1 open.
    void start(VolumeReader &reader) {
        keepGoing = 1;
        ASSERT_TRUE(reader.open(1));
    }
    // Pulls single bytes until one request delivers none.
    std::vector<std::uint8_t> pullAll(VolumeReader &reader) {
        std::vector<std::uint8_t> served;
        for (;;) {
            std::uint8_t byte = 0;
            std::uint16_t actual = 7;
            reader(&byte, 1, actual);
            if (actual == 0)
                return served;
            EXPECT_EQ(actual, 1);
            served.push_back(byte);
            if (served.size() > stream.size() + 10)
                return served;
        }
    }

    test::TempDir dir;
    std::string setupDir;
    std::int32_t keepGoing = 0;
    SetupData data;
    test::ScriptedHost host;
    std::vector<std::uint8_t> content;
    std::vector<std::uint8_t> stream;
};

TEST_F(VolumeReaderTest, EverySplitServesTheSameStream) {
    const struct {
        const char *name;
        std::vector<std::size_t> cuts;
    } cases[] = {
        {"one volume", {}},
        {"first volume of one block", {2048}},
        {"first volume of two blocks", {4096}},
        {"one byte, then the rest", {1}},
        {"around a block edge", {2047, 2049}},
        {"empty middle volume", {3000, 3000}},
        {"two empty middle volumes", {2048, 2048, 2048}},
        {"empty first volume", {0}},
        {"empty last volume", {stream.size()}},
        {"all but the last byte", {stream.size() - 1}},
        {"block-sized volumes", {2048, 4096, 6144}},
        // Volumes of more than one read, cut at and around its size.
        {"one read, then the rest", {VOLUME_READ_SIZE}},
        {"around a read's edge", {VOLUME_READ_SIZE - 1, VOLUME_READ_SIZE + 1}},
        {"a read and a short block", {VOLUME_READ_SIZE + 5000, 2 * VOLUME_READ_SIZE + 2047}},
        {"two reads, then an empty volume", {2 * VOLUME_READ_SIZE, 2 * VOLUME_READ_SIZE}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host = test::ScriptedHost{};
        writeVolumes(c.cuts);
        VolumeReader reader(setupDir, data, host, keepGoing);
        start(reader);
        EXPECT_EQ(pullAll(reader), stream);
        EXPECT_EQ(host.drains, static_cast<std::int64_t>(stream.size()));
        // Past the end every request answers nothing and drains nothing.
        EXPECT_TRUE(pullAll(reader).empty());
        EXPECT_EQ(host.drains, static_cast<std::int64_t>(stream.size()));
        EXPECT_EQ(reader.volumeNumber(), static_cast<std::int32_t>(data.volumeCount));
        EXPECT_TRUE(host.questions.empty());

        // And the decoder, pulling through the same kind of reader, restores the content.
        reader.close();
        VolumeReader decoderSource(setupDir, data, host, keepGoing);
        start(decoderSource);
        std::vector<std::uint8_t> decoded;
        auto sink = [&decoded](std::uint8_t *buffer, std::uint16_t, std::uint16_t &actual) {
            decoded.push_back(buffer[0]);
            actual = 1;
        };
        decode(static_cast<std::int32_t>(content.size()), decoderSource, sink, keepGoing);
        EXPECT_EQ(decoded, content);
    }
}

TEST_F(VolumeReaderTest, AMissingVolumeIsAskedForUntilItIsThere) {
    const struct {
        std::size_t firstVolume;
        std::int64_t servedBeforePrompt; // the prompt comes with the first short block
    } cases[] = {
        {5000, 4096},
        {4096, 4096},
        {3000, 2048},
        {100, 0},
        // At the same byte when the volume takes more than one read.
        {VOLUME_READ_SIZE + 5000, VOLUME_READ_SIZE + 4096},
        {2 * VOLUME_READ_SIZE, 2 * VOLUME_READ_SIZE},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firstVolume);
        host = test::ScriptedHost{};
        writeVolumes({c.firstVolume, c.firstVolume + 3000});
        const std::string disk2 = volumePath(setupDir, 2);
        const auto disk2Bytes = test::readWholeFile(disk2);
        ASSERT_EQ(platform::deleteFile(disk2), 0u);

        host.answer(true);  // OK, but the disk is still missing
        host.answer(false); // the wrong-disk message's answer does not count
        host.answer(true, [&] { test::writeWholeFile(disk2, disk2Bytes); });
        VolumeReader reader(setupDir, data, host, keepGoing);
        start(reader);
        EXPECT_EQ(pullAll(reader), stream);
        const std::vector<Question> expected = {
            diskPrompt(2, false),
            wrongDisk(2, false),
            diskPrompt(2, false),
        };
        EXPECT_EQ(host.questions, expected);
        ASSERT_FALSE(host.questions.empty());
        EXPECT_EQ(host.questions[0].drainsBefore, c.servedBeforePrompt);
        EXPECT_EQ(keepGoing, 1);
    }
}

TEST_F(VolumeReaderTest, ARefusedPromptStopsTheStream) {
    const struct {
        std::size_t firstVolume;
        std::size_t served; // the request that prompted still gets a byte if one was left
    } cases[] = {{5000, 4097}, {4096, 4096}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firstVolume);
        host = test::ScriptedHost{};
        writeVolumes({c.firstVolume});
        ASSERT_EQ(platform::deleteFile(volumePath(setupDir, 2)), 0u);
        host.answer(false);
        VolumeReader reader(setupDir, data, host, keepGoing);
        start(reader);
        const auto served = pullAll(reader);
        EXPECT_EQ(served,
                  std::vector<std::uint8_t>(
                      stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(c.served)));
        EXPECT_EQ(keepGoing, 0);
        EXPECT_EQ(host.questions.size(), 1u);
        EXPECT_EQ(host.drains, static_cast<std::int64_t>(c.served));
        EXPECT_EQ(reader.openError(), platform::ERR_FILE_NOT_FOUND);
    }
}

// The tools compare every volume with the record before they decode; their
// reader then serves the volumes as they are, as the installer's does when
// the package has no record.
TEST_F(VolumeReaderTest, SkippingTheRecordServesAVolumeThatDiffersFromIt) {
    writeVolumes({3000});
    data.integrity.state = RecordState::Present;
    data.integrity.volumes.assign(2, VolumeDigest{1, {}}); // neither length is right
    const struct {
        VolumeVerify verify;
        bool opened;
    } cases[] = {{VolumeVerify::AgainstRecord, false}, {VolumeVerify::Skip, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opened);
        keepGoing = 1;
        host = test::ScriptedHost{};
        host.answer(true);  // the wrong-disk message
        host.answer(false); // the prompt for the disk
        VolumeReader opener(setupDir, data, host, keepGoing, c.verify);
        EXPECT_EQ(opener.open(1), c.opened);
        EXPECT_EQ(opener.wrongVolume(), c.opened ? 0 : 1);
        EXPECT_EQ(host.questions.empty(), c.opened);
    }
    VolumeReader reader(setupDir, data, host, keepGoing, VolumeVerify::Skip);
    keepGoing = 1;
    ASSERT_TRUE(reader.open(1));
    EXPECT_EQ(pullAll(reader), stream);
    EXPECT_TRUE(host.questions.empty());
}

TEST_F(VolumeReaderTest, WithTheAbortFlagDownNothingIsReadOrDrained) {
    writeVolumes({3000});
    VolumeReader reader(setupDir, data, host, keepGoing);
    start(reader);
    keepGoing = 0;
    std::uint8_t byte = 0;
    std::uint16_t actual = 9;
    reader(&byte, 1, actual);
    EXPECT_EQ(actual, 0);
    EXPECT_EQ(host.drains, 0);
    // The volume was not touched: raised again, the flag lets the whole stream through.
    keepGoing = 1;
    EXPECT_EQ(pullAll(reader), stream);
}

TEST_F(VolumeReaderTest, ALargerRequestTakesWhatIsLeft) {
    writeVolumes({2500});
    VolumeReader reader(setupDir, data, host, keepGoing);
    start(reader);
    std::vector<std::uint8_t> served;
    std::uint8_t buffer[1000];
    for (std::uint16_t actual = 1; actual != 0;) {
        reader(buffer, sizeof buffer, actual);
        served.insert(served.end(), buffer, buffer + actual);
    }
    EXPECT_EQ(served, stream);
    EXPECT_EQ(host.drains, static_cast<std::int64_t>(stream.size()));
}

} // namespace
} // namespace orvanta
