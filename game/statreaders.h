#pragma once
// The statistics elements of the game, season and career files. "shots",
// "goaltype" and "goalie" read alike in all three; the season and career
// files share their own "penalties" and "misc" (the game file's differ).
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/gamerecord.h"
#include "game/valueforms.h"
#include "game/xmlunescape.h"
#include "platform/xmlparser.h"

// A value's line ends as CR LF, each line end of the value (CR LF, LF or CR)
// as one: a value reads the same whatever line ends its file used.
std::string ValueWithTextLines(std::string_view value);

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

// Where WalkAttributes builds the values it cannot hand over as they stand
// in the text. A reader that walks many elements keeps one, so that their
// room is found again.
struct AttrScratch {
    std::string converted, lines, decoded;
};

// The attribute walk of every reader: document order, the count asked again
// before every step, names matched in any case, values with their line ends
// as CR LF and entity-decoded. fn gets (NameRef name, std::string_view
// value); both are valid only during the call. Most values hold neither a
// line end nor a reference, and pass as they stand in the text.
template <typename Fn>
void WalkAttributes(TickXMLp& parser, AttrScratch& scratch, Fn&& fn)
{
    for (int i = 1; i <= parser.GetAttrCount(); ++i) {
        std::string_view value = parser.GetAttrValueView(i, scratch.converted);
        bool lineEnd = false, reference = false;
        FindLineEndsAndReferences(value, lineEnd, reference);
        if (lineEnd) [[unlikely]] {
            scratch.lines = ValueWithTextLines(value);
            value = scratch.lines;
        }
        if (reference) [[unlikely]] {
            XmlUnescape(value, scratch.decoded);
            value = scratch.decoded;
        }
        fn(NameRef{parser.GetAttrNameView(i)}, value);
    }
}

template <typename Fn>
void WalkAttributes(TickXMLp& parser, Fn&& fn)
{
    AttrScratch scratch;
    WalkAttributes(parser, scratch, std::forward<Fn>(fn));
}

// Each reads the current start tag's attributes into line.
void ReadStatShots(TickXMLp& parser, BoxLine& line);
void ReadStatGoalType(TickXMLp& parser, BoxLine& line);
void ReadStatGoalie(TickXMLp& parser, BoxLine& line);
// Season and career files only ("penalties" is "cautions" in a career file).
void ReadStatPenalties(TickXMLp& parser, BoxLine& line);
void ReadStatMisc(TickXMLp& parser, BoxLine& line);
