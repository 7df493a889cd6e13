#include "platform/engine/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "platform/engine/object.h"

namespace sw {

Json::Json(const Vec3& v) : type_(Type::Array) {
    arr_ = {Json(static_cast<double>(v.x)), Json(static_cast<double>(v.y)), Json(static_cast<double>(v.z))};
}

Json& Json::push(Json v) {
    if (type_ != Type::Array) { *this = array(); }
    arr_.push_back(std::move(v));
    return arr_.back();
}

Json& Json::set(std::string key, Json v) {
    if (type_ != Type::Object) { *this = object(); }
    for (auto& m : obj_)
        if (m.first == key) { m.second = std::move(v); return m.second; }
    obj_.emplace_back(std::move(key), std::move(v));
    return obj_.back().second;
}

Json& Json::operator[](const std::string& key) {
    if (type_ != Type::Object) { *this = object(); }
    for (auto& m : obj_)
        if (m.first == key) return m.second;
    obj_.emplace_back(key, Json());
    return obj_.back().second;
}

const Json* Json::get(std::string_view key) const {
    for (auto& m : obj_)
        if (m.first == key) return &m.second;
    return nullptr;
}

size_t Json::size() const { return type_ == Type::Array ? arr_.size() : obj_.size(); }

std::string Json::dump() const {
    std::string out;
    dumpInto(out);
    return out;
}

namespace {
// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8SeqLen(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    if (i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000)) return 0;  // overlong
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}
}  // namespace

bool isValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = utf8SeqLen(s, i);
        if (!n) return false;
        i += n;
    }
    return true;
}

void Json::escapeInto(std::string& out, std::string_view s) {
    out += '"';
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            size_t n = utf8SeqLen(s, i);
            if (!n) { out += "\xEF\xBF\xBD"; ++i; continue; }
            out.append(s.substr(i, n));
            i += n;
            continue;
        }
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++i;
    }
    out += '"';
}

void Json::dumpInto(std::string& out) const {
    switch (type_) {
        case Type::Null: out += "null"; break;
        case Type::Bool: out += b_ ? "true" : "false"; break;
        case Type::Number: {
            if (!std::isfinite(n_)) { out += "null"; break; }
            char buf[40];
            if (integral_ || (std::fabs(n_) < 1e15 && n_ == std::floor(n_))) {
                std::snprintf(buf, sizeof buf, "%.0f", n_);
                out += buf;
            } else {
                // Shortest text that reads back as the same value: long runs keep their
                // milliseconds, and a float field does not grow a double's noise digits.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
                // The browser build's library has no floating-point to_chars: the fewest
                // significant digits that read back as the same value.
                for (int digits = single_ ? 6 : 15; digits <= 17; ++digits) {
                    std::snprintf(buf, sizeof buf, "%.*g", digits, n_);
                    double back = std::strtod(buf, nullptr);
                    if (single_ ? static_cast<float>(back) == static_cast<float>(n_) : back == n_) break;
                }
                out += buf;
#else
                auto r = single_ ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(n_))
                                 : std::to_chars(buf, buf + sizeof buf, n_);
                out.append(buf, r.ptr);
#endif
            }
            break;
        }
        case Type::String: escapeInto(out, s_); break;
        case Type::Array: {
            out += '[';
            for (size_t i = 0; i < arr_.size(); ++i) {
                if (i) out += ',';
                arr_[i].dumpInto(out);
            }
            out += ']';
            break;
        }
        case Type::Object: {
            out += '{';
            for (size_t i = 0; i < obj_.size(); ++i) {
                if (i) out += ',';
                escapeInto(out, obj_[i].first);
                out += ':';
                obj_[i].second.dumpInto(out);
            }
            out += '}';
            break;
        }
    }
}

namespace {
class DescribeVisitor : public FieldVisitor {
public:
    Json root = Json::object();
    void value(const char* n, bool& v) override { put(n, Json(v)); }
    void value(const char* n, int& v) override { put(n, Json(v)); }
    void value(const char* n, int64_t& v) override { put(n, Json(v)); }
    void value(const char* n, float& v) override { put(n, Json(v)); }
    void value(const char* n, double& v) override { put(n, Json(v)); }
    void value(const char* n, std::string& v) override { put(n, Json(v)); }
    void value(const char* n, Vec3& v) override { put(n, Json(v)); }
    void value(const char* n, RefBase& r) override {
        Entity* e = r.entity();
        if (auto* g = dynamic_cast<GameObject*>(e)) put(n, Json(g->path()));
        else if (auto* c = dynamic_cast<Component*>(e)) put(n, Json(c->gameObject().path()));
        else put(n, Json());
    }
    void beginList(const char* n) override { stack_.push_back({n ? n : "", Json::array()}); }
    void endList() override {
        auto top = std::move(stack_.back());
        stack_.pop_back();
        put(top.first.empty() ? nullptr : top.first.c_str(), std::move(top.second));
    }

private:
    void put(const char* n, Json v) {
        if (!stack_.empty()) stack_.back().second.push(std::move(v));
        else if (n) root.set(n, std::move(v));
    }
    std::vector<std::pair<std::string, Json>> stack_;
};
}  // namespace

Json describeComponent(Component& c) {
    DescribeVisitor v;
    c.fields(v);
    return std::move(v.root);
}

}  // namespace sw
