#pragma once
// LZHUF encoding: the exact inverse of codec/lzhuf_decoder.h. The stream has
// no header and no end marker; whoever decodes it must be told the length.
//
// Two levels: Best chooses matches from binary trees over the 4096-byte window
// by a shortest-path parse priced with the adaptive model's current code
// lengths; Fast takes hash-chain matches with one step of lookahead, priced
// the same way. Memory stays bounded whatever the input size.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace orvanta {

class LzhufEncoder {
public:
    // Receives the compressed stream in pieces, in order. It may throw; the
    // encoder is then unusable.
    using Output = std::function<void(const std::uint8_t *data, std::size_t size)>;

    enum class Level { Fast, Best };

    explicit LzhufEncoder(Output output, Level level = Level::Best);
    ~LzhufEncoder();
    LzhufEncoder(const LzhufEncoder &) = delete;
    LzhufEncoder &operator=(const LzhufEncoder &) = delete;

    // Any number of times, in pieces of any size.
    void write(const std::uint8_t *data, std::size_t size);
    // Encodes what is left, pads the last byte with zero bits and hands over
    // the rest of the stream. Nothing may be written afterwards.
    void finish();

    std::uint64_t bytesIn() const;
    std::uint64_t bytesOut() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

std::vector<std::uint8_t> lzhufEncode(const std::uint8_t *data, std::size_t size,
                                      LzhufEncoder::Level level = LzhufEncoder::Level::Best);

} // namespace orvanta
