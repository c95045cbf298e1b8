// A compressed KPAQ member and its decoder. The member is a header, a table of code-tree
// nodes and a bit stream:
// - the header: the number of symbols (4 bytes), the number of nodes (2), two unused bytes;
// - a node: two 16-bit fields. A leaf has 0 in the first and its symbol in the second; any
//   other node steps forward (modulo 65536) by the first on a 0 bit, by the second on a 1;
// - the bit stream: each symbol's code walked from node 0, lowest bit of a byte first.
// Every field is little-endian.
#pragma once

#include <concepts>
#include <cstdint>

inline constexpr int KPAQ_SYMBOL_COUNT = 0;  // where the header's fields lie
inline constexpr int KPAQ_NODE_COUNT = 4;
inline constexpr int KPAQ_MEMBER_HEADER = 8;
inline constexpr int KPAQ_NODE_SIZE = 4;

// A symbol: its kind in the top two bits; for a run or a match a length in the six bits
// below (3 to 66 bytes); for a literal or a run the byte in the low eight. A literal's
// middle bits mean nothing.
enum class kpaqkind_t : uint32_t {
    LITERAL = 0,  // the byte once
    NOTHING = 1,  // counts as a symbol and produces nothing
    RUN = 2,      // the byte length times
    MATCH = 3,    // length bytes copied from just after where the context last ended
};
inline constexpr int KPAQ_KIND_SHIFT = 14;
inline constexpr int KPAQ_LENGTH_SHIFT = 8;
inline constexpr uint32_t KPAQ_LENGTH_MASK = 63;
inline constexpr int KPAQ_MIN_LENGTH = 3;
inline constexpr int KPAQ_MAX_LENGTH = KPAQ_MIN_LENGTH + static_cast<int>(KPAQ_LENGTH_MASK);

// The fields of a symbol, as 16 bits from a node or widened. The decoder's symbol loop was
// tuned with these as plain expressions on the type it holds: templates that are always
// inlined leave the compiler's choices for it as they were (bench/io_kpaq.cpp).
template <std::unsigned_integral S>
[[gnu::always_inline]] constexpr kpaqkind_t KpaqKind(S symbol) {
    return static_cast<kpaqkind_t>(symbol >> KPAQ_KIND_SHIFT);
}
template <std::unsigned_integral S>
[[gnu::always_inline]] constexpr uint32_t KpaqByte(S symbol) {
    return symbol & 0xFFu;
}
template <std::unsigned_integral S>
[[gnu::always_inline]] constexpr int32_t KpaqLength(S symbol) {
    return static_cast<int32_t>((symbol >> KPAQ_LENGTH_SHIFT) & KPAQ_LENGTH_MASK) + KPAQ_MIN_LENGTH;
}
// byte counts only for a literal or a run, length (KPAQ_MIN_LENGTH to KPAQ_MAX_LENGTH) only
// for a run or a match.
constexpr uint16_t KpaqSymbol(kpaqkind_t kind, uint8_t byte, int length = KPAQ_MIN_LENGTH) {
    return static_cast<uint16_t>(
        static_cast<uint32_t>(kind) << KPAQ_KIND_SHIFT |
        static_cast<uint32_t>(length - KPAQ_MIN_LENGTH) << KPAQ_LENGTH_SHIFT | byte);
}

// The context: the hash of the last three bytes produced, x the newest. A match copies from
// just after where the same context ended before; the encoder works out the same predictions.
inline uint32_t PaqContextHash(uint32_t prev2, uint32_t prev1, uint32_t x) {
    return (prev2 * 15625u + prev1 * 27861u + x * 41679u) & 0xFFFFu;
}

// Decodes one compressed KPAQ member of storedSize bytes into size bytes of content.
bool DecodeMember(const uint8_t* stored, int32_t storedSize, uint8_t* content, int32_t size);
