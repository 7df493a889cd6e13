// appendJsonString on arbitrary bytes: what it appends is always one valid JSON string in valid
// UTF-8, the text before it is left alone, and a valid UTF-8 input reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/engine/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::string prefix = "{\"k\":";
    std::string out = prefix;
    sw::appendJsonString(out, in);
    SW_FUZZ_CHECK(out.compare(0, prefix.size(), prefix) == 0, "appendJsonString changed what was already there");
    std::string_view escaped = std::string_view(out).substr(prefix.size());
    SW_FUZZ_CHECK(sw::isValidUtf8(escaped), "escaped text is not valid UTF-8");
    std::string decoded;
    SW_FUZZ_CHECK(swfuzz::JsonReader(escaped).stringDocument(decoded), "escaped text is not one JSON string");
    SW_FUZZ_CHECK(sw::isValidUtf8(decoded), "escaped string decodes to invalid UTF-8");
    if (sw::isValidUtf8(in)) SW_FUZZ_CHECK(decoded == in, "valid UTF-8 did not read back unchanged");
    out += '}';
    SW_FUZZ_CHECK(swfuzz::isJsonDocument(out), "escaped string does not sit in an object");
    return 0;
}
