/*
 * Decodes one code point with utfcpp's checked next(), turning its exceptions into 0 and the
 * iterator's advance into a byte count.
 */
#include "platform/engine/utf8.h"

#include <utf8.h>

namespace sw {

size_t utf8Sequence(std::string_view s, size_t i, uint32_t* cp) {
    if (i >= s.size()) return 0;
    auto it = s.begin() + static_cast<std::ptrdiff_t>(i);
    try {
        const uint32_t c = ::utf8::next(it, s.end());
        if (cp) *cp = c;
    } catch (const ::utf8::exception&) { return 0; }
    return static_cast<size_t>(it - s.begin()) - i;
}

}  // namespace sw
