// The stored daily-bonus date value read from arbitrary text. Whatever the store holds, decoding
// never fails hard; an accepted value lies in the calendar (or the day before it), and encoding it
// gives the same stored number back, which decodes to the same instant. The first eight bytes are
// also tried as an instant to encode.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "fuzz/fuzz_check.h"
#include "game/core/game_constants.h"
#include "platform/engine/clock.h"

using sw::game::GameConstants;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (std::optional<int64_t> ticks = GameConstants::decodeDateValue(text)) {
        SW_FUZZ_CHECK(*ticks >= -sw::kTicksPerDay && *ticks <= sw::kMaxDateTicks, "decoded instant out of range");
        const std::string again = GameConstants::encodeDateValue(*ticks);
        int64_t stored = 0, reencoded = 0;
        auto [e1, ec1] = std::from_chars(text.data(), text.data() + text.size(), stored);
        auto [e2, ec2] = std::from_chars(again.data(), again.data() + again.size(), reencoded);
        SW_FUZZ_CHECK(ec1 == std::errc() && ec2 == std::errc() && e2 == again.data() + again.size(),
                      "accepted or encoded text is not a whole number");
        (void)e1;
        SW_FUZZ_CHECK(stored == reencoded, "encode(decode(x)) is a different stored number");
        SW_FUZZ_CHECK(GameConstants::decodeDateValue(again) == ticks, "encode(decode(x)) decodes differently");
    }

    if (size >= 8) {
        int64_t t = 0;
        std::memcpy(&t, data, 8);
        const std::string enc = GameConstants::encodeDateValue(t);
        std::optional<int64_t> back = GameConstants::decodeDateValue(enc);
        if (t >= -sw::kTicksPerDay && t <= sw::kMaxDateTicks)
            SW_FUZZ_CHECK(back == t, "an instant in range did not survive encode and decode");
    }
    return 0;
}
