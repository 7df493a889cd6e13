// The game's one UTF-8 decoder: what counts as a character and what is a stray byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "platform/engine/utf8.h"

namespace sw {
namespace {

TEST(Utf8Sequence, ValidFormsOnlyAndTheirCodePoints) {
    struct Case {
        std::string_view text;
        size_t at, length;
        uint32_t cp;
    } cases[] = {
        {"A", 0, 1, 'A'},
        {"\xC3\x9C", 0, 2, 0xDC},
        {"\xE2\x82\xAC", 0, 3, 0x20AC},
        {"\xF0\x9F\x9A\x9C", 0, 4, 0x1F69C},
        {"\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},
        {"x\xE2\x82\xAC", 1, 3, 0x20AC},
        {"\x80", 0, 0, 0},              // a continuation byte alone
        {"\xE2\x82", 0, 0, 0},          // cut off at the end
        {"\xE2\x41\xAC", 0, 0, 0},      // not followed by continuation bytes
        {"\xC0\xAF", 0, 0, 0},          // overlong
        {"\xE0\x80\x80", 0, 0, 0},      // overlong
        {"\xED\xA0\x80", 0, 0, 0},      // a surrogate
        {"\xF4\x90\x80\x80", 0, 0, 0},  // past U+10FFFF
        {"\xFF", 0, 0, 0},
        {"ab", 2, 0, 0},  // at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)) + " at " + std::to_string(c.at));
        uint32_t cp = 0;
        EXPECT_EQ(utf8Sequence(c.text, c.at, &cp), c.length);
        if (c.length) { EXPECT_EQ(cp, c.cp); }
        EXPECT_EQ(utf8Sequence(c.text, c.at), c.length);
    }
}

}  // namespace
}  // namespace sw
