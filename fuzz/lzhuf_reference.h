/*
 * Decodes an LZHUF stream into a byte vector and counts the source bytes it asks for. Each round
 * walks the adaptive Huffman tree from the root to a leaf, updates the tree with that symbol, then
 * either emits a literal or reads a position and copies a match out of the ring. The lambdas share
 * the bit buffer, the tree arrays and the result by reference, so the order of their calls decides
 * which bits each one sees.
 */
#pragma once
// A second LZHUF decoder, written step by step from the description of the
// method with none of the production decoder's shortcuts (a 16-bit bit
// buffer refilled a byte at a time, one tree level per bit, the model kept
// in its own arrays). The decode fuzz target compares the two.

#include <cstdint>
#include <cstring>
#include <vector>

namespace orvanta::fuzz {

struct ReferenceResult {
    // A match is copied whole, so this can run up to 59 bytes past the requested length.
    std::vector<std::uint8_t> output; // every byte handed out, past the length too
    // Counts the refills' read-ahead and requests past the end of the stream, which are answered
    // with zero.
    std::uint64_t requests = 0;       // bytes asked of the source
};

inline ReferenceResult referenceDecode(std::int32_t length, const std::uint8_t *stream,
                                       std::size_t streamSize) {
    // The L = 314 symbols are 256 literals and 58 match lengths (3 to F). A binary tree with 314
    // leaves has 2 * 314 - 1 = 627 nodes, and the root is the last one, R.
    enum { N = 4096, F = 60, T = 627, R = 626, L = 314 };
    std::vector<std::uint16_t> freq(T + 1);
    // A value of T or more marks a leaf for symbol value - T; a smaller one is the index of the
    // first of two adjacent children.
    std::vector<std::int16_t> son(T);
    // Entries below T hold the parents of nodes; entry T + s holds the leaf position of symbol s.
    std::vector<std::int16_t> prnt(T + L);
    std::vector<std::uint8_t> ring(N, 0);
    ReferenceResult result;
    std::uint16_t buffer = 0;
    int held = 0;

    auto nextByte = [&]() -> unsigned {
        const std::uint64_t at = result.requests++;
        return at < streamSize ? stream[at] : 0u;
    };
    auto refill = [&] {
        // The held bits sit at the top of the buffer. With 3 held, the next byte is shifted left
        // by 5 and 11 are held; afterwards there are at least 9, enough for readByte.
        while (held <= 8) {
            buffer = static_cast<std::uint16_t>(buffer | (nextByte() << (8 - held)));
            held += 8;
        }
    };
    auto readBit = [&]() -> unsigned {
        refill();
        const unsigned bit = buffer >> 15;
        buffer = static_cast<std::uint16_t>(buffer << 1);
        --held;
        return bit;
    };
    auto readByte = [&]() -> unsigned {
        refill();
        const unsigned byte = buffer >> 8;
        buffer = static_cast<std::uint16_t>(buffer << 8);
        held -= 8;
        return byte;
    };

    for (int s = 0; s < L; ++s) {
        freq[s] = 1;
        son[s] = static_cast<std::int16_t>(s + T);
        prnt[s + T] = static_cast<std::int16_t>(s);
    }
    // Pairs of neighbours get a parent in order, which leaves the frequencies ascending by index.
    // update and rebuild keep that order.
    for (int i = 0, j = L; j < T; i += 2, ++j) {
        freq[j] = static_cast<std::uint16_t>(freq[i] + freq[i + 1]);
        son[j] = static_cast<std::int16_t>(i);
        prnt[i] = prnt[i + 1] = static_cast<std::int16_t>(j);
    }
    // A sentinel above the root: no count exceeds it, so the search in update stops here at the
    // latest.
    freq[T] = 0xFFFF;
    // Parent 0 ends the climb in update. rebuild leaves this entry alone, as the root is no node's
    // child.
    prnt[R] = 0;

    auto rebuild = [&] {
        int j = 0;
        for (int i = 0; i < T; ++i) {
            if (son[i] >= T) {
                // Rounding up keeps a count of 1 at 1, so no leaf falls to zero.
                freq[j] = static_cast<std::uint16_t>((freq[i] + 1) / 2);
                son[j] = son[i];
                ++j;
            }
        }
        for (int i = 0, k = L; k < T; i += 2, ++k) {
            const unsigned f = freq[i] + freq[i + 1];
            // The new parent goes after the last node whose count is not greater than its own. Its
            // sum is at least that of either child, so it lands above both.
            int at = k - 1;
            while (f < freq[at])
                --at;
            ++at;
            for (int m = k; m > at; --m) {
                freq[m] = freq[m - 1];
                son[m] = son[m - 1];
            }
            freq[at] = static_cast<std::uint16_t>(f);
            son[at] = static_cast<std::int16_t>(i);
        }
        for (int i = 0; i < T; ++i) {
            const int k = son[i];
            prnt[k] = static_cast<std::int16_t>(i);
            if (k < T)
                prnt[k + 1] = static_cast<std::int16_t>(i);
        }
    };
    auto update = [&](int symbol) {
        // Halving the counts once the root reaches 0x8000 keeps them within 16 bits.
        if (freq[R] == 0x8000)
            rebuild();
        int c = prnt[symbol + T];
        do {
            const std::uint16_t k = ++freq[c];
            // The count has outgrown its right neighbour. The node swaps places with the last node
            // of smaller count: with 1, 1, 1, 2 and the first raised to 2, it moves to the third
            // place. Subtrees move along through son, so just their parent links need mending.
            if (k > freq[c + 1]) {
                int l = c + 1;
                while (k > freq[l + 1])
                    ++l;
                freq[c] = freq[l];
                freq[l] = k;
                const int i = son[c];
                prnt[i] = static_cast<std::int16_t>(l);
                if (i < T)
                    prnt[i + 1] = static_cast<std::int16_t>(l);
                const int j = son[l];
                son[l] = static_cast<std::int16_t>(i);
                prnt[j] = static_cast<std::int16_t>(c);
                if (j < T)
                    prnt[j + 1] = static_cast<std::int16_t>(c);
                son[c] = static_cast<std::int16_t>(j);
                c = l;
            }
            c = prnt[c];
        } while (c != 0);
    };
    auto upperOf = [](unsigned b) -> unsigned {
        return b < 32    ? 0
               : b < 80  ? 1 + (b - 32) / 16
               : b < 144 ? 4 + (b - 80) / 8
               : b < 192 ? 12 + (b - 144) / 4
               : b < 240 ? 24 + (b - 192) / 2
                         : 48 + (b - 240);
    };
    auto bitsOf = [](unsigned b) -> int {
        return b < 32 ? 3 : b < 80 ? 4 : b < 144 ? 5 : b < 192 ? 6 : b < 240 ? 7 : 8;
    };

    // The last F cells stay zero and writing starts there, so a match may read spaces or zeros
    // that were never output.
    std::memset(ring.data(), ' ', N - F);
    unsigned r = N - F;
    std::int32_t count = 0;
    while (count < length) {
        int n = son[R];
        while (n < T)
            n = son[n + static_cast<int>(readBit())];
        const int symbol = n - T;
        update(symbol);
        if (symbol < 256) {
            result.output.push_back(static_cast<std::uint8_t>(symbol));
            ring[r] = static_cast<std::uint8_t>(symbol);
            r = (r + 1) % N;
            ++count;
            continue;
        }
        unsigned b = readByte();
        const unsigned upper = upperOf(b);
        // The position code took bitsOf(b) of the eight bits, and the rest begin the six low bits.
        // For b = 100 the code has 5 bits and upper is 6; three more bits 101 make the low part
        // 100101 = 37, so position is 6 * 64 + 37 = 421.
        for (int k = bitsOf(b) - 2; k > 0; --k)
            b = (b << 1) + readBit();
        const unsigned position = upper * 64 + (b & 0x3F);
        // Position 0 is the byte written last.
        const unsigned start = (r + N - position - 1) % N;
        const int matchLength = symbol - 253;
        for (int k = 0; k < matchLength; ++k) {
            // Reading after each write lets a match overlap itself: position 0 repeats the last
            // byte matchLength times.
            const std::uint8_t byte = ring[(start + static_cast<unsigned>(k)) % N];
            result.output.push_back(byte);
            ring[r] = byte;
            r = (r + 1) % N;
            ++count;
        }
    }
    return result;
}

} // namespace orvanta::fuzz
