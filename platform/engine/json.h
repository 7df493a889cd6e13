// JSON values for the driver's answers and the components' described fields, on nlohmann's JSON
// library with objects that keep their keys in insertion order.
// Rules: write text with jsonText(), which turns invalid UTF-8 into U+FFFD instead of throwing (a
// plain dump() throws on it). Numbers: a whole double below 1e15 is written as an integer, a float
// with the digits a float holds (0.1f is "0.1"), anything not finite as null.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/math.h"

namespace sw {

template <class T, class = void>
struct JsonSerializer : nlohmann::adl_serializer<T> {};

using Json = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t,
                                  double, std::allocator, JsonSerializer>;

template <>
struct JsonSerializer<double> : nlohmann::adl_serializer<double> {
    template <class J>
    static void to_json(J& j, double v) {
        // Game time and counters are doubles: "2", not "2.0".
        if (std::isfinite(v) && std::fabs(v) < 1e15 && v == std::floor(v))
            nlohmann::adl_serializer<std::int64_t>::to_json(j, static_cast<std::int64_t>(v));
        else nlohmann::adl_serializer<double>::to_json(j, v);
    }
};

template <>
struct JsonSerializer<float> : nlohmann::adl_serializer<float> {
    template <class J>
    static void to_json(J& j, float v) {
        // The double nearest the float's shortest text, which the writer then gives back as that
        // text: a float field does not grow a double's noise digits.
        double d = v;
        if (std::isfinite(v)) {
            char buf[32];
            for (int digits = 6; digits <= 9; ++digits) {
                std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
                d = std::strtod(buf, nullptr);
                if (static_cast<float>(d) == v) break;
            }
        }
        JsonSerializer<double>::to_json(j, d);
    }
};

// A position or direction as [x, y, z].
void to_json(Json& j, const Vec3& v);

// The value as JSON text, invalid UTF-8 in strings replaced.
std::string jsonText(const Json& j);

// Appends `s` as one JSON string (quoted and escaped, invalid UTF-8 replaced).
void appendJsonString(std::string& out, std::string_view s);

class Component;
// A component's described fields as a JSON object (handles as their object's path or null).
Json describeComponent(Component& c);

// True when `s` is valid UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(std::string_view s);

}  // namespace sw
