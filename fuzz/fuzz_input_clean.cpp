// The input field's cleaning on arbitrary bytes and limits. The first two bytes pick the character
// limit (negative and zero mean none), the rest is the typed text. What comes out is valid UTF-8
// with no control characters, within the limit, unchanged by a second cleaning, and equal to the
// input whenever the input had nothing to clean.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/engine/json.h"
#include "platform/engine/ui.h"

namespace {
// Code points of valid UTF-8, decoded here rather than trusted from the code under test.
template <class Fn>
void forEachCodePoint(std::string_view s, Fn fn) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1fu) : len == 3 ? (c & 0x0fu) : (c & 0x07u);
        for (size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3fu);
        fn(cp);
        i += len;
    }
}
bool isControl(uint32_t cp) { return cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int limit = static_cast<int16_t>(static_cast<uint16_t>(data[0] | (data[1] << 8)));
    std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);

    const std::string once = sw::InputField::clean(text, limit);
    SW_FUZZ_CHECK(sw::isValidUtf8(once), "cleaned text is not valid UTF-8");
    int points = 0;
    bool control = false;
    forEachCodePoint(once, [&](uint32_t cp) {
        ++points;
        control = control || isControl(cp);
    });
    SW_FUZZ_CHECK(!control, "cleaned text holds a control character");
    SW_FUZZ_CHECK(sw::InputField::codePointCount(once) == points, "codePointCount disagrees with a decode");
    if (limit > 0) SW_FUZZ_CHECK(points <= limit, "cleaned text is over the character limit");
    SW_FUZZ_CHECK(sw::InputField::clean(once, limit) == once, "cleaning twice changed the text");
    SW_FUZZ_CHECK(once.size() <= text.size(), "cleaning made the text longer");

    if (sw::isValidUtf8(text)) {
        int inPoints = 0;
        bool inControl = false;
        forEachCodePoint(text, [&](uint32_t cp) {
            ++inPoints;
            inControl = inControl || isControl(cp);
        });
        if (!inControl && (limit <= 0 || inPoints <= limit))
            SW_FUZZ_CHECK(once == text, "clean text was changed by cleaning");
    }
    return 0;
}
