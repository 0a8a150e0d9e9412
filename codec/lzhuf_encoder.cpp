#include "codec/lzhuf_encoder.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>

#include "codec/lzhuf_model.h"

namespace orvanta {

namespace {

// Input positions parsed together with one set of prices. Longer blocks cut
// fewer matches; the prices change slowly enough not to matter much.
constexpr int BLOCK = 4096;
// Symbols coded before the prices are taken afresh from the model; blocks end
// early at long matches, and the tree changes little over a few hundred symbols.
constexpr std::uint32_t PRICE_REFRESH = 256;
// Bytes of input held beside the window; the window slides when they are used.
constexpr int BUFFER_DATA = 1 << 18;
constexpr int WINDOW = RING_SIZE;
constexpr int BUFFER_SIZE = WINDOW + BUFFER_DATA;
constexpr int HASH_BITS = 14;
constexpr int HASH_SIZE = 1 << HASH_BITS;
constexpr std::int32_t NO_POSITION = -1;

// Best: match sources are kept in a binary tree per hash bucket, one node per
// window position; a position's node is reused 4096 positions later, so the
// trees reach back 4095 bytes (the format would allow 4096).
constexpr int TREE_REACH = WINDOW - 1;
// Tree nodes visited per position before the search gives up.
constexpr int MAX_DEPTH = 32;
// A match this long is taken at once, without weighing the alternatives.
constexpr int NICE_LENGTH = 32;

// Fast: hash chains, which reach the whole window: the furthest source is the
// ring cell about to be overwritten, which still holds the byte from 4096
// bytes before.
constexpr int CHAIN_REACH = WINDOW;
constexpr int MAX_CHAIN = 32;
// A match this long is not second-guessed by looking one position further.
constexpr int LAZY_LENGTH = 32;
constexpr std::size_t OUTPUT_CHUNK = 1 << 16;

constexpr int positionPrice(int position) {
    return positionPrefixLength(position >> 6) + 6;
}

std::uint32_t hash3(const std::uint8_t *p) {
    const std::uint32_t v = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    return (v * 2654435761u) >> (32 - HASH_BITS);
}

// Length of the common prefix of a and b, known to be at least from, at most limit.
int commonLength(const std::uint8_t *a, const std::uint8_t *b, int from, int limit) {
    int n = from;
    while (n + 8 <= limit) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            return n + (__builtin_ctzll(x ^ y) >> 3);
#else
            break;
#endif
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

struct Step {
    std::uint32_t cost;
    std::uint16_t length;   // 1 for a literal
    std::uint16_t distance; // 1..4096 for a match
};

} // namespace

struct LzhufEncoder::State {
    Output output;
    LzhufModel model;

    // buffer[0, end) holds input; positions before pos are encoded and the
    // WINDOW bytes before pos are the window. The stream starts with
    // RING_START spaces, as the decoder's ring does.
    std::vector<std::uint8_t> buffer;
    std::int32_t pos = RING_START;
    std::int32_t end = RING_START;
    std::int32_t inserted = 0; // positions below this are in the match finder

    const LzhufEncoder::Level level;
    std::vector<std::int32_t> head; // per hash bucket: root of the tree, or chain head
    // Best: children of the node of position p at 2 * (p % WINDOW) (smaller
    // strings) and the entry after it (larger strings).
    std::vector<std::int32_t> tree;
    // Fast: the previous position with the same hash, at p % WINDOW.
    std::vector<std::int32_t> chain;
    // Fast: literal prices summed from the start of the block.
    std::vector<std::uint32_t> literalSums;

    std::vector<Step> steps;         // BLOCK + 1 entries of the shortest-path parse
    std::vector<std::uint32_t> path; // chosen steps, back to front

    std::uint8_t codeLength[SYMBOL_COUNT];
    std::uint32_t symbolsSincePrices = PRICE_REFRESH;

    std::uint64_t bits = 0; // pending output bits in the low bitCount bits, fewer than 32
    int bitCount = 0;
    std::vector<std::uint8_t> out; // OUTPUT_CHUNK bytes, outFill of them used
    std::size_t outFill = 0;

    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    bool finished = false;

    State(Output sink, LzhufEncoder::Level chosen)
        : output(std::move(sink)), buffer(BUFFER_SIZE, 0), level(chosen),
          head(HASH_SIZE, NO_POSITION) {
        if (level == LzhufEncoder::Level::Best) {
            tree.assign(2 * WINDOW, NO_POSITION);
            steps.resize(BLOCK + 1);
        } else {
            chain.assign(WINDOW, NO_POSITION);
            literalSums.resize(BLOCK + 1);
        }
        model.init();
        std::fill(buffer.begin(), buffer.begin() + RING_START, ' ');
        out.resize(OUTPUT_CHUNK);
    }

    // count <= 32. Whole 32-bit words go out, most significant byte first.
    void putBits(std::uint32_t value, int count) {
        bits = (bits << count) | value;
        bitCount += count;
        if (bitCount >= 32) {
            bitCount -= 32;
            const std::uint32_t word = static_cast<std::uint32_t>(bits >> bitCount);
            std::uint8_t *at = &out[outFill];
            at[0] = static_cast<std::uint8_t>(word >> 24);
            at[1] = static_cast<std::uint8_t>(word >> 16);
            at[2] = static_cast<std::uint8_t>(word >> 8);
            at[3] = static_cast<std::uint8_t>(word);
            outFill += 4;
            if (outFill >= OUTPUT_CHUNK)
                flushOutput();
        }
    }

    void flushOutput() {
        if (outFill == 0)
            return;
        bytesOut += outFill;
        const std::size_t size = outFill;
        outFill = 0;
        output(out.data(), size);
    }

    void putSymbol(int symbol) {
        std::uint32_t code = 0;
        int length = 0;
        int n = model.parent[symbol + NODE_COUNT];
        do {
            code |= static_cast<std::uint32_t>(n & 1) << length;
            ++length;
            n = model.parent[n];
        } while (n != ROOT);
        // Counts stay below 2^16, which bounds the depth of the tree well below 32.
        putBits(code, length);
        model.update(symbol);
        ++symbolsSincePrices;
    }

    void putMatch(int length, int distance) {
        putSymbol(matchSymbol(length));
        const int position = distance - 1;
        const int upper = position >> 6;
        putBits(positionPrefixCode(upper), positionPrefixLength(upper));
        putBits(static_cast<std::uint32_t>(position & 0x3F), 6);
    }

    // Inserts position p into its bucket's tree, ordered by the strings that
    // start there, and reports the matches met on the way down: of increasing
    // length, each the nearest of its length, cut to reportLimit. Returns how
    // many it stored (none when lengths is null).
    int insertAndFind(std::int32_t p, int reportLimit, int *lengths, int *distances) {
        const int limit = std::min(MAX_MATCH, end - p);
        const std::uint8_t *here = &buffer[static_cast<std::size_t>(p)];
        const std::uint32_t h = hash3(here);
        std::int32_t candidate = head[h];
        head[h] = p;

        const std::int32_t lowest = p - TREE_REACH;
        std::int32_t *smallerLink = &tree[2 * static_cast<std::size_t>(p & (WINDOW - 1))];
        std::int32_t *largerLink = smallerLink + 1;
        int smallerLength = 0; // common prefix with every node below smallerLink
        int largerLength = 0;
        int reported = MIN_MATCH - 1;
        int found = 0;
        for (int depth = MAX_DEPTH;; --depth) {
            if (candidate < lowest || candidate < 0 || depth == 0) {
                *smallerLink = *largerLink = NO_POSITION;
                break;
            }
            std::int32_t *node = &tree[2 * static_cast<std::size_t>(candidate & (WINDOW - 1))];
            const std::uint8_t *there = &buffer[static_cast<std::size_t>(candidate)];
            const int length =
                commonLength(there, here, std::min(smallerLength, largerLength), limit);
            if (lengths != nullptr && std::min(length, reportLimit) > reported) {
                reported = std::min(length, reportLimit);
                lengths[found] = reported;
                distances[found] = p - candidate;
                ++found;
            }
            if (length == limit) {
                // Equal as far as we can see: p takes over the node's place.
                *smallerLink = node[0];
                *largerLink = node[1];
                break;
            }
            if (there[length] < here[length]) {
                *smallerLink = candidate;
                smallerLink = node + 1;
                candidate = *smallerLink;
                smallerLength = length;
            } else {
                *largerLink = candidate;
                largerLink = node;
                candidate = *largerLink;
                largerLength = length;
            }
        }
        return found;
    }

    void chainInsert(std::int32_t p) {
        const std::uint32_t h = hash3(&buffer[static_cast<std::size_t>(p)]);
        chain[static_cast<std::size_t>(p & (WINDOW - 1))] = head[h];
        head[h] = p;
    }

    // Like insertAndFind, from the hash chain, without inserting p.
    int chainFind(std::int32_t p, int limit, int *lengths, int *distances) const {
        const std::int32_t lowest = p - CHAIN_REACH;
        const std::uint8_t *here = &buffer[static_cast<std::size_t>(p)];
        int best = MIN_MATCH - 1;
        int found = 0;
        std::int32_t candidate = head[hash3(here)];
        for (int tries = MAX_CHAIN; candidate >= lowest && candidate >= 0 && tries > 0; --tries) {
            const std::uint8_t *there = &buffer[static_cast<std::size_t>(candidate)];
            if (there[best] == here[best]) {
                const int length = commonLength(there, here, 0, limit);
                if (length > best) {
                    best = length;
                    lengths[found] = length;
                    distances[found] = p - candidate;
                    ++found;
                    if (length == limit)
                        break;
                }
            }
            candidate = chain[static_cast<std::size_t>(candidate & (WINDOW - 1))];
        }
        return found;
    }

    // Brings the match finder up to position p (exclusive) as far as three
    // bytes of input are known.
    void insertUpTo(std::int32_t p) {
        const std::int32_t limit = std::min(p, end - (MIN_MATCH - 1));
        for (; inserted < limit; ++inserted) {
            if (level == LzhufEncoder::Level::Best)
                insertAndFind(inserted, 0, nullptr, nullptr);
            else
                chainInsert(inserted);
        }
    }

    // Parses [pos, blockEnd) as the cheapest sequence of literals and matches
    // under the present code lengths, then encodes it.
    void encodeBlockOptimal(std::int32_t blockEnd) {
        if (symbolsSincePrices >= PRICE_REFRESH) {
            model.codeLengths(codeLength);
            symbolsSincePrices = 0;
        }
        const std::int32_t start = pos;
        int span = blockEnd - start;
        steps[0] = {0, 0, 0};
        // Entries are made ready just ahead of the furthest step that may reach
        // them: blocks often end after a few positions at a long match.
        int ready = 0;

        int lengths[MAX_MATCH + 1];
        int distances[MAX_MATCH + 1];
        for (int i = 0; i < span; ++i) {
            const std::int32_t p = start + i;
            insertUpTo(p);
            for (const int reach = std::min(span, i + MAX_MATCH); ready < reach;)
                steps[static_cast<std::size_t>(++ready)].cost =
                    std::numeric_limits<std::uint32_t>::max();
            const std::uint32_t here = steps[static_cast<std::size_t>(i)].cost;
            Step &next = steps[static_cast<std::size_t>(i + 1)];
            const std::uint32_t literal = here + codeLength[buffer[static_cast<std::size_t>(p)]];
            if (literal < next.cost)
                next = {literal, 1, 0};

            const int limit = std::min(MAX_MATCH, span - i);
            int found = 0;
            if (limit >= MIN_MATCH) {
                found = insertAndFind(p, limit, lengths, distances);
                ++inserted;
            }
            int length = MIN_MATCH;
            for (int m = 0; m < found; ++m) {
                const std::uint32_t base =
                    here + static_cast<std::uint32_t>(positionPrice(distances[m] - 1));
                for (; length <= lengths[m]; ++length) {
                    const std::uint32_t cost = base + codeLength[matchSymbol(length)];
                    Step &target = steps[static_cast<std::size_t>(i + length)];
                    if (cost < target.cost)
                        target = {cost, static_cast<std::uint16_t>(length),
                                  static_cast<std::uint16_t>(distances[m])};
                }
            }
            if (found > 0 && lengths[found - 1] >= NICE_LENGTH) {
                // Take it: the block ends where this match ends.
                const int take = lengths[found - 1];
                steps[static_cast<std::size_t>(i + take)] = {
                    0, static_cast<std::uint16_t>(take),
                    static_cast<std::uint16_t>(distances[found - 1])};
                span = i + take;
                break;
            }
        }

        path.clear();
        for (int i = span; i > 0; i -= steps[static_cast<std::size_t>(i)].length)
            path.push_back(static_cast<std::uint32_t>(i));
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const Step &step = steps[*it];
            if (step.length == 1)
                putSymbol(buffer[static_cast<std::size_t>(start) + *it - 1]);
            else
                putMatch(step.length, step.distance);
        }
        pos = start + span;
    }

    // Bits saved by a match of length at block offset o against literals.
    int saving(int o, int length, int distance) const {
        const std::uint32_t literals = literalSums[static_cast<std::size_t>(o + length)] -
                                       literalSums[static_cast<std::size_t>(o)];
        return static_cast<int>(literals) - codeLength[matchSymbol(length)] -
               positionPrice(distance - 1);
    }

    // The match at block offset o that saves the most bits; 0 when none saves any.
    int bestMatch(std::int32_t start, int o, int span, int &length, int &distance) {
        const std::int32_t p = start + o;
        insertUpTo(p);
        length = 0;
        distance = 0;
        const int limit = std::min(MAX_MATCH, span - o);
        if (limit < MIN_MATCH)
            return 0;
        int lengths[MAX_MATCH + 1];
        int distances[MAX_MATCH + 1];
        const int found = chainFind(p, limit, lengths, distances);
        int best = 0;
        for (int m = 0; m < found; ++m) {
            const int saved = saving(o, lengths[m], distances[m]);
            if (saved > best) {
                best = saved;
                length = lengths[m];
                distance = distances[m];
            }
        }
        return best;
    }

    // Parses [pos, blockEnd) taking at each position the match that saves the
    // most, unless the next position offers one that saves more.
    void encodeBlockLazy(std::int32_t blockEnd) {
        if (symbolsSincePrices >= PRICE_REFRESH) {
            model.codeLengths(codeLength);
            symbolsSincePrices = 0;
        }
        const std::int32_t start = pos;
        const int span = blockEnd - start;
        literalSums[0] = 0;
        for (int o = 0; o < span; ++o)
            literalSums[static_cast<std::size_t>(o + 1)] =
                literalSums[static_cast<std::size_t>(o)] +
                codeLength[buffer[static_cast<std::size_t>(start + o)]];

        int o = 0;
        int length = 0;
        int distance = 0;
        int saved = bestMatch(start, o, span, length, distance);
        while (o < span) {
            if (saved <= 0) {
                putSymbol(buffer[static_cast<std::size_t>(start + o)]);
                ++o;
                saved = bestMatch(start, o, span, length, distance);
                continue;
            }
            if (length < LAZY_LENGTH && o + 1 < span) {
                int nextLength = 0;
                int nextDistance = 0;
                const int nextSaved = bestMatch(start, o + 1, span, nextLength, nextDistance);
                if (nextSaved > saved) {
                    putSymbol(buffer[static_cast<std::size_t>(start + o)]);
                    ++o;
                    length = nextLength;
                    distance = nextDistance;
                    saved = nextSaved;
                    continue;
                }
            }
            putMatch(length, distance);
            o += length;
            saved = bestMatch(start, o, span, length, distance);
        }
        pos = blockEnd;
    }

    void encodeBlock(std::int32_t blockEnd) {
        if (level == LzhufEncoder::Level::Best)
            encodeBlockOptimal(blockEnd);
        else
            encodeBlockLazy(blockEnd);
    }

    // Until finish, a block waits for MAX_MATCH bytes beyond it, so that the
    // match trees see the same strings however the input was cut.
    void encodeAvailable(bool all) {
        while (end - pos >= (all ? 1 : BLOCK + MAX_MATCH))
            encodeBlock(std::min(end, pos + BLOCK));
    }

    // Moves the window and the unencoded input to the front of the buffer, by
    // a multiple of the window so that every tree node keeps its slot.
    void slide() {
        const std::int32_t shift = (pos - WINDOW) & ~(WINDOW - 1);
        if (shift <= 0)
            return;
        std::memmove(buffer.data(), buffer.data() + shift, static_cast<std::size_t>(end - shift));
        end -= shift;
        pos -= shift;
        inserted -= shift;
        for (std::int32_t &p : head)
            p = p >= shift ? p - shift : NO_POSITION;
        for (auto *links : {&tree, &chain})
            for (std::int32_t &p : *links)
                p = p >= shift ? p - shift : NO_POSITION;
    }

    void write(const std::uint8_t *data, std::size_t size) {
        if (finished)
            throw std::logic_error("LzhufEncoder: write after finish");
        bytesIn += size;
        while (size > 0) {
            if (end == BUFFER_SIZE) {
                slide();
            }
            const std::size_t room = static_cast<std::size_t>(BUFFER_SIZE - end);
            const std::size_t n = std::min(room, size);
            std::memcpy(&buffer[static_cast<std::size_t>(end)], data, n);
            end += static_cast<std::int32_t>(n);
            data += n;
            size -= n;
            encodeAvailable(false);
        }
    }

    void finish() {
        if (finished)
            return;
        encodeAvailable(true);
        // The last byte is padded with zero bits.
        putBits(0, (8 - bitCount % 8) % 8);
        for (; bitCount > 0; bitCount -= 8) {
            out[outFill++] = static_cast<std::uint8_t>(bits >> (bitCount - 8));
            if (outFill == OUTPUT_CHUNK)
                flushOutput();
        }
        flushOutput();
        finished = true;
    }
};

LzhufEncoder::LzhufEncoder(Output output, Level level)
    : state_(std::make_unique<State>(std::move(output), level)) {}

LzhufEncoder::~LzhufEncoder() = default;

void LzhufEncoder::write(const std::uint8_t *data, std::size_t size) {
    state_->write(data, size);
}

void LzhufEncoder::finish() {
    state_->finish();
}

std::uint64_t LzhufEncoder::bytesIn() const {
    return state_->bytesIn;
}

std::uint64_t LzhufEncoder::bytesOut() const {
    return state_->bytesOut;
}

std::vector<std::uint8_t> lzhufEncode(const std::uint8_t *data, std::size_t size,
                                      LzhufEncoder::Level level) {
    std::vector<std::uint8_t> result;
    LzhufEncoder encoder(
        [&result](const std::uint8_t *piece, std::size_t n) {
            result.insert(result.end(), piece, piece + n);
        },
        level);
    encoder.write(data, size);
    encoder.finish();
    return result;
}

} // namespace orvanta
