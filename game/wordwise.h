#pragma once
// The loaders' few reads of a name or a value a machine word at a time and
// not a byte at a time: every element name, attribute name and value of a
// file passes here. Each gives exactly what the byte-by-byte form would;
// tests/test_wordwise.cpp puts every byte value in every place.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether value holds a CR or LF, and whether it holds a "&": every value
// of a file passes here, so it looks at many bytes at a time.
inline void FindLineEndsAndReferences(std::string_view value, bool& lineEnd, bool& reference)
{
    const char* const p = value.data();
    const size_t n = value.size();
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), amp = _mm_set1_epi8('&');
        __m128i ends = _mm_setzero_si128(), refs = _mm_setzero_si128();
        // The last block overlaps the one before it when n is no multiple of 16.
        for (size_t i = 0;; i += 16) {
            if (i > n - 16) i = n - 16;
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            ends = _mm_or_si128(ends, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
            refs = _mm_or_si128(refs, _mm_cmpeq_epi8(v, amp));
            if (i == n - 16) break;
        }
        lineEnd = _mm_movemask_epi8(ends) != 0;
        reference = _mm_movemask_epi8(refs) != 0;
        return;
    }
    if (n >= 4) {
        // Two overlapping words that cover the value, side by side in one
        // register.
        uint64_t head = 0, tail = 0;
        if (n >= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + n - 8, 8);
        } else {
            uint32_t h, t;
            std::memcpy(&h, p, 4);
            std::memcpy(&t, p + n - 4, 4);
            head = h;
            tail = t;  // the zero bytes above are none of the three
        }
        const __m128i v = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
        lineEnd = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')))) != 0;
        reference = _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('&'))) != 0;
        return;
    }
#endif
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    auto has = [](uint64_t word, char c) {
        const uint64_t x = word ^ (ones * static_cast<unsigned char>(c));
        return ((x - ones) & ~x & highs) != 0;
    };
    if (n < 8) {
        lineEnd = reference = false;
        for (size_t i = 0; i < n; ++i) {
            const char c = p[i];
            lineEnd |= c == '\r' || c == '\n';
            reference |= c == '&';
        }
        return;
    }
    bool cr = false, lf = false, amp = false;
    // The last word overlaps the one before it when n is no multiple of 8.
    for (size_t i = 0;; i += 8) {
        if (i > n - 8) i = n - 8;
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        cr |= has(word, '\r');
        lf |= has(word, '\n');
        amp |= has(word, '&');
        if (i == n - 8) break;
    }
    lineEnd = cr || lf;
    reference = amp;
}

// The k bytes at p as a number, the first in the lowest byte.
template <size_t k>
constexpr uint64_t Bytes(const char* p)
{
    if constexpr (std::endian::native == std::endian::little && (k == 1 || k == 2 || k == 4 || k == 8)) {
        if (!std::is_constant_evaluated()) {
            // One load: every element name passes here.
            std::conditional_t<k == 8, uint64_t, std::conditional_t<k == 4, uint32_t, std::conditional_t<k == 2, uint16_t, uint8_t>>> w;
            std::memcpy(&w, p, k);
            return w;
        }
    }
    uint64_t v = 0;
    for (size_t i = 0; i < k; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

// A name of 1 to 16 bytes as two overlapping runs of bytes that cover it,
// with the lower-case bit set in every byte. Only an upper-case letter's
// byte becomes a lower-case letter that way, so for a name of lower-case
// letters equal runs mean the names are equal in any case of their letters.
struct FoldedName {
    uint64_t head = 0, tail = 0;
};

constexpr FoldedName FoldLetters(const char* p, size_t n)
{
    FoldedName f;
    if (n >= 8) f = {Bytes<8>(p), Bytes<8>(p + n - 8)};
    else if (n >= 4) f = {Bytes<4>(p), Bytes<4>(p + n - 4)};
    else if (n >= 2) f = {Bytes<2>(p), Bytes<2>(p + n - 2)};
    else if (n == 1) f = {Bytes<1>(p), Bytes<1>(p)};
    constexpr uint64_t lower = 0x2020202020202020ull;
    return {f.head | lower, f.tail | lower};
}

// NameIs for a name of n bytes at p and a name known when compiled, a few
// bytes at a time: the readers compare every attribute with their names.
// Two words of k bytes that overlap cover the n; a letter's byte with the
// 0x20 bit set is its lower-case letter, and only an upper-case letter's
// byte becomes one that way, so each letter of lower matches either case
// and every other byte only itself.
template <size_t n>
[[gnu::always_inline]] inline bool NameIsFolded(const char* p, const char* lower)
{
    constexpr size_t k = n >= 8 ? 8 : n >= 4 ? 4 : 2;
    using Word = std::conditional_t<k == 8, uint64_t, std::conditional_t<k == 4, uint32_t, uint16_t>>;
    Word nameHead, nameTail, head, tail, headCase = 0, tailCase = 0;
    std::memcpy(&nameHead, p, k);
    std::memcpy(&nameTail, p + n - k, k);
    std::memcpy(&head, lower, k);
    std::memcpy(&tail, lower + n - k, k);
    for (size_t i = 0; i < k; ++i) {
        const char h = lower[i], t = lower[n - k + i];
        // An upper-case letter in lower matches no name at all.
        if ((h >= 'A' && h <= 'Z') || (t >= 'A' && t <= 'Z')) return false;
        if (h >= 'a' && h <= 'z') headCase |= static_cast<Word>(Word{0x20} << (8 * i));
        if (t >= 'a' && t <= 'z') tailCase |= static_cast<Word>(Word{0x20} << (8 * i));
    }
    return (nameHead | headCase) == head && (nameTail | tailCase) == tail;
}
