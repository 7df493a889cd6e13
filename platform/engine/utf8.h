// UTF-8 text read by code point: the one decoder of the game (player text, typed objectives, the
// driver's lines), on the kept utfcpp library.
//
// Rules of use:
//  - A valid sequence is the shortest form of a code point up to U+10FFFF that is no surrogate;
//    anything else (a stray continuation byte, a cut-off sequence, an overlong form) is no
//    sequence at all, and callers step over such a byte alone.
//  - Positions are byte offsets into the string_view; nothing is copied or allocated.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sw {

// The length in bytes of the valid sequence that starts at s[i] (1 to 4), its code point in
// `cp` when given; 0 when the bytes there are not one, or i is at or past the end.
size_t utf8Sequence(std::string_view s, size_t i, uint32_t* cp = nullptr);

}  // namespace sw
