#include "codec/lzhuf_model.h"

#include <cstring>

namespace orvanta {

namespace {

// The encoder's prefix code must land in the decoder's ranges for every u.
constexpr bool prefixCodeMatchesTables() {
    for (int u = 0; u < 64; ++u) {
        const int length = positionPrefixLength(u);
        const unsigned first = positionPrefixCode(u) << (8 - length);
        for (unsigned rest = 0; rest < (1u << (8 - length)); ++rest) {
            if (positionUpper[first | rest] != u || positionBits[first | rest] != length)
                return false;
        }
    }
    return true;
}
static_assert(prefixCodeMatchesTables());

} // namespace

void LzhufModel::init() {
    std::memset(watched, 0, sizeof watched);
    watchedChanged = true;
    for (int s = 0; s < SYMBOL_COUNT; ++s) {
        freq[s] = 1;
        child[s] = static_cast<std::int16_t>(s + NODE_COUNT);
        parent[s + NODE_COUNT] = static_cast<std::int16_t>(s);
    }
    for (int j = SYMBOL_COUNT, i = 0; j < NODE_COUNT; ++j, i += 2) {
        freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
        child[j] = static_cast<std::int16_t>(i);
        parent[i] = parent[i + 1] = static_cast<std::int16_t>(j);
    }
    for (int i = NODE_COUNT; i < NODE_COUNT + 4; ++i)
        freq[i] = 0xFFFF;
    parent[ROOT] = 0;
}

void LzhufModel::rebuild() {
    watchedChanged = true;
    // Leaves first, in their present order, with their counts halved upward.
    int j = 0;
    for (int i = 0; i < NODE_COUNT; ++i) {
        if (child[i] >= NODE_COUNT) {
            freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
            child[j] = child[i];
            ++j;
        }
    }
    // Then the internal nodes, pairing positions 0-1, 2-3, ... in turn; a new
    // node goes above every node of equal count. The leaves are sorted and
    // the sums come out in order, so the list is a merge of the two, leaves
    // first among equals; a pair is summed once both of its places are filled.
    std::uint16_t leafFreq[SYMBOL_COUNT];
    std::int16_t leafChild[SYMBOL_COUNT];
    std::memcpy(leafFreq, freq, sizeof leafFreq);
    std::memcpy(leafChild, child, sizeof leafChild);
    std::uint16_t sums[SYMBOL_COUNT - 1];
    int leaf = 0;
    int summed = 0; // sums made so far
    int placed = 0; // sums placed so far
    for (int p = 0; p < NODE_COUNT; ++p) {
        for (; 2 * summed + 1 < p; ++summed)
            sums[summed] = static_cast<std::uint16_t>(freq[2 * summed] + freq[2 * summed + 1]);
        if (leaf < SYMBOL_COUNT && (placed == summed || leafFreq[leaf] <= sums[placed])) {
            freq[p] = leafFreq[leaf];
            child[p] = leafChild[leaf];
            ++leaf;
        } else {
            freq[p] = sums[placed];
            child[p] = static_cast<std::int16_t>(2 * placed);
            ++placed;
        }
    }
    for (int i = 0; i < NODE_COUNT; ++i) {
        const int k = child[i];
        if (k >= NODE_COUNT)
            parent[k] = static_cast<std::int16_t>(i);
        else
            parent[k] = parent[k + 1] = static_cast<std::int16_t>(i);
    }
}

void LzhufModel::codeLengths(std::uint8_t (&lengths)[SYMBOL_COUNT]) const {
    // Children sit below their parent, so one downward sweep settles every depth.
    std::uint8_t depth[NODE_COUNT];
    depth[ROOT] = 0;
    for (int n = ROOT; n >= 0; --n) {
        const int c = child[n];
        if (c >= NODE_COUNT)
            lengths[c - NODE_COUNT] = depth[n];
        else
            depth[c] = depth[c + 1] = static_cast<std::uint8_t>(depth[n] + 1);
    }
}

} // namespace orvanta
