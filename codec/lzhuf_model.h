#pragma once
// The adaptive model of the LZHUF code: a Huffman tree over 256 literals and
// 58 match lengths whose counts grow with every symbol, plus the fixed prefix
// code of match positions. The decoder and the encoder share this one
// implementation, so that both sides adapt in lockstep.

#include <cstdint>

namespace orvanta {

inline constexpr int RING_SIZE = 4096;
inline constexpr int RING_START = 4036; // RING_SIZE - MAX_MATCH
inline constexpr int MAX_MATCH = 60;
inline constexpr int MIN_MATCH = 3;
inline constexpr int SYMBOL_COUNT = 314; // 256 literals + lengths 3..60
inline constexpr int NODE_COUNT = 627;   // 2 * SYMBOL_COUNT - 1
inline constexpr int ROOT = 626;
inline constexpr unsigned FREQ_LIMIT = 0x8000;

// Symbol that carries a match of the given length.
constexpr int matchSymbol(int length) {
    return length - MIN_MATCH + 256;
}

struct PositionTables {
    std::uint8_t upper[256];
    std::uint8_t bits[256];
};

constexpr PositionTables makePositionTables() {
    PositionTables t{};
    for (int b = 0; b < 256; ++b) {
        int upper = 0;
        int bits = 0;
        if (b < 32) {
            upper = 0;
            bits = 3;
        } else if (b < 80) {
            upper = 1 + (b - 32) / 16;
            bits = 4;
        } else if (b < 144) {
            upper = 4 + (b - 80) / 8;
            bits = 5;
        } else if (b < 192) {
            upper = 12 + (b - 144) / 4;
            bits = 6;
        } else if (b < 240) {
            upper = 24 + (b - 192) / 2;
            bits = 7;
        } else {
            upper = 48 + (b - 240);
            bits = 8;
        }
        t.upper[b] = static_cast<std::uint8_t>(upper);
        t.bits[b] = static_cast<std::uint8_t>(bits);
    }
    return t;
}

inline constexpr PositionTables positionTables = makePositionTables();

// Decoding tables of the position code, indexed by the first eight bits of a
// coded position: the upper six bits of the position, and the length of their
// prefix code (3..8). The lower six bits follow the prefix as they are.
inline constexpr const std::uint8_t (&positionUpper)[256] = positionTables.upper;
inline constexpr const std::uint8_t (&positionBits)[256] = positionTables.bits;

// Length in bits of the prefix for the upper six bits u of a position.
constexpr int positionPrefixLength(int upper) {
    return upper < 1 ? 3 : upper < 4 ? 4 : upper < 12 ? 5 : upper < 24 ? 6 : upper < 48 ? 7 : 8;
}

// The prefix code of u: the top bits of the first byte b that maps to u.
constexpr unsigned positionPrefixCode(int upper) {
    const int length = positionPrefixLength(upper);
    unsigned first = 0;
    if (upper < 1)
        first = 0;
    else if (upper < 4)
        first = 32 + (upper - 1) * 16;
    else if (upper < 12)
        first = 80 + (upper - 4) * 8;
    else if (upper < 24)
        first = 144 + (upper - 12) * 4;
    else if (upper < 48)
        first = 192 + (upper - 24) * 2;
    else
        first = 240 + (upper - 48);
    return first >> (8 - length);
}

// Counts of every node position, leaves and internal nodes alike, kept in
// non-decreasing order with the root last (the sibling property); the two
// children of an internal node always sit at an even position and the next.
struct LzhufModel {
    // freq[NODE_COUNT] and the entries after it are sentinels (0xFFFF) that
    // stop the upward scan of update().
    std::uint16_t freq[NODE_COUNT + 4];
    // Internal node: position of its left child. Leaf: symbol + NODE_COUNT.
    std::int16_t child[NODE_COUNT];
    // [0, NODE_COUNT): parent of the node at that position (0 for the root);
    // [NODE_COUNT, NODE_COUNT + SYMBOL_COUNT): the leaf position of a symbol.
    std::int16_t parent[NODE_COUNT + SYMBOL_COUNT];

    // Positions whose subtree a reader has cached (non-zero), and whether any
    // of them has been exchanged, or the tree rebuilt, since it looked.
    std::uint8_t watched[NODE_COUNT];
    bool watchedChanged;

    void init();
    void rebuild();

    // Counts one occurrence of symbol, restoring the order by exchanging
    // subtrees on the way up.
    void update(int symbol) {
        if (freq[ROOT] == FREQ_LIMIT)
            rebuild();
        int n = parent[symbol + NODE_COUNT];
        do
            n = countOne(n);
        while ((n = parent[n]) != 0);
    }

    // Adds one to the count at n; returns where that node is afterwards.
    int countOne(int n) {
        const unsigned k = ++freq[n];
        return k > freq[n + 1] ? exchange(n, k) : n;
    }

    // The count at n has just become k, above the next one: n changes places
    // with l, the last position above it whose count is still below k.
    int exchange(int n, unsigned k) {
        // The counts are sorted, so a run of them below k can be skipped four
        // at a time and its last few counted without a branch each; the
        // sentinels stop both.
        int l = n + 1;
        while (freq[l + 4] < k)
            l += 4;
        l += (freq[l + 1] < k) + (freq[l + 2] < k) + (freq[l + 3] < k);
        freq[n] = freq[l];
        freq[l] = static_cast<std::uint16_t>(k);
        watchedChanged |= (watched[n] | watched[l]) != 0;

        const int i = child[n];
        parent[i] = static_cast<std::int16_t>(l);
        if (i < NODE_COUNT)
            parent[i + 1] = static_cast<std::int16_t>(l);
        const int j = child[l];
        child[l] = static_cast<std::int16_t>(i);
        parent[j] = static_cast<std::int16_t>(n);
        if (j < NODE_COUNT)
            parent[j + 1] = static_cast<std::int16_t>(n);
        child[n] = static_cast<std::int16_t>(j);
        return l;
    }

    // The same as update(symbol) for the symbol whose leaf a walk from the
    // root has just reached, given the positions it went through: path[0] is
    // a child of the root, path[depth - 1] the leaf. Up to the first exchange
    // the ancestors are known without chasing parent links one by one.
    void updateAlong(const std::int16_t *path, int depth) {
        if (freq[ROOT] == FREQ_LIMIT) {
            update(child[path[depth - 1]] - NODE_COUNT);
            return;
        }
        for (int i = depth - 1; i >= 0; --i) {
            const int n = path[i];
            const unsigned k = ++freq[n];
            if (k > freq[n + 1]) {
                int l = exchange(n, k);
                while ((l = parent[l]) != 0)
                    l = countOne(l);
                return;
            }
        }
        ++freq[ROOT]; // the sentinel above it keeps it in place
    }

    // Code length in bits of every symbol under the current tree.
    void codeLengths(std::uint8_t (&lengths)[SYMBOL_COUNT]) const;
};

} // namespace orvanta
