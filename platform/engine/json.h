// A small JSON value for the driver's answers and the components' described fields.
// Rules: objects keep their keys in insertion order; strings are written as valid UTF-8 with
// control characters escaped (invalid bytes become U+FFFD), numbers that are not finite as null.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/math.h"

namespace sw {

class GameObject;
class Component;

class Json {
public:
    enum class Type { Null, Bool, Number, String, Array, Object };
    Json() = default;
    Json(std::nullptr_t) {}
    Json(bool b) : type_(Type::Bool), b_(b) {}
    Json(int v) : type_(Type::Number), n_(v), integral_(true) {}
    Json(int64_t v) : type_(Type::Number), n_(static_cast<double>(v)), integral_(true) {}
    Json(uint64_t v) : type_(Type::Number), n_(static_cast<double>(v)), integral_(true) {}
    Json(double v) : type_(Type::Number), n_(v) {}
    Json(float v) : type_(Type::Number), n_(v), single_(true) {}
    Json(const char* s) : type_(Type::String), s_(s) {}
    Json(std::string s) : type_(Type::String), s_(std::move(s)) {}
    Json(std::string_view s) : type_(Type::String), s_(s) {}
    Json(const Vec3& v);
    static Json array() { Json j; j.type_ = Type::Array; return j; }
    static Json object() { Json j; j.type_ = Type::Object; return j; }

    Type type() const { return type_; }
    bool isNull() const { return type_ == Type::Null; }
    Json& push(Json v);                          // array append
    Json& set(std::string key, Json v);          // object insert or replace
    Json& operator[](const std::string& key);    // object member, created null
    const Json* get(std::string_view key) const;
    size_t size() const;
    const std::vector<Json>& items() const { return arr_; }
    const std::vector<std::pair<std::string, Json>>& members() const { return obj_; }
    double number() const { return n_; }
    bool boolean() const { return b_; }
    const std::string& string() const { return s_; }

    std::string dump() const;
    static void escapeInto(std::string& out, std::string_view s);

private:
    void dumpInto(std::string& out) const;
    Type type_ = Type::Null;
    bool b_ = false;
    double n_ = 0;
    bool integral_ = false;
    bool single_ = false;  // came from a float: written with the digits a float holds
    std::string s_;
    std::vector<Json> arr_;
    std::vector<std::pair<std::string, Json>> obj_;
};

// A component's described fields as a JSON object (handles as their object's path or null).
Json describeComponent(Component& c);

// True when `s` is valid UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(std::string_view s);

}  // namespace sw
