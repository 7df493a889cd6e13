// Shared pieces of the fuzz targets: a failed property prints what broke and aborts, so both
// libFuzzer and the corpus replay stop on it; and a strict JSON reader, independent of our own
// Json writer, that says whether a text is exactly one well-formed JSON value.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define SW_FUZZ_CHECK(cond, what)                                                                  \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "fuzz property failed at %s:%d: %s\n", __FILE__, __LINE__, what); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace swfuzz {

// RFC 8259 grammar. Bytes of 0x80 and up inside strings are taken as they are: whether the text
// is valid UTF-8 is a separate check. String values can be collected, decoded, for round trips.
class JsonReader {
public:
    explicit JsonReader(std::string_view s) : s_(s) {}

    // One value and nothing after it but whitespace.
    bool document() {
        ws();
        if (!value(0)) return false;
        ws();
        return i_ == s_.size();
    }
    // The whole text is one JSON string; its decoded bytes land in `out`.
    bool stringDocument(std::string& out) {
        if (s_.empty() || s_[0] != '"') return false;
        if (!string(&out)) return false;
        return i_ == s_.size();
    }

private:
    static constexpr int kMaxDepth = 256;

    bool value(int depth) {
        if (depth > kMaxDepth || i_ >= s_.size()) return false;
        switch (s_[i_]) {
        case '{': return object(depth);
        case '[': return array(depth);
        case '"': return string(nullptr);
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return number();
        }
    }
    bool object(int depth) {
        ++i_;
        ws();
        if (peek('}')) return ++i_, true;
        for (;;) {
            ws();
            if (!peek('"') || !string(nullptr)) return false;
            ws();
            if (!peek(':')) return false;
            ++i_;
            ws();
            if (!value(depth + 1)) return false;
            ws();
            if (peek('}')) return ++i_, true;
            if (!peek(',')) return false;
            ++i_;
        }
    }
    bool array(int depth) {
        ++i_;
        ws();
        if (peek(']')) return ++i_, true;
        for (;;) {
            ws();
            if (!value(depth + 1)) return false;
            ws();
            if (peek(']')) return ++i_, true;
            if (!peek(',')) return false;
            ++i_;
        }
    }
    bool string(std::string* out) {
        ++i_;  // the opening quote
        while (i_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c != '\\') {
                if (out) out->push_back(static_cast<char>(c));
                continue;
            }
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                if (out) out->push_back(e);
                break;
            case 'b':
                if (out) out->push_back('\b');
                break;
            case 'f':
                if (out) out->push_back('\f');
                break;
            case 'n':
                if (out) out->push_back('\n');
                break;
            case 'r':
                if (out) out->push_back('\r');
                break;
            case 't':
                if (out) out->push_back('\t');
                break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp)) return false;
                // A high surrogate followed by an escaped low one is one code point; a lone
                // surrogate is lexically allowed but has no UTF-8 form, so it fails a decode.
                if (cp >= 0xd800 && cp <= 0xdbff && s_.substr(i_, 2) == "\\u") {
                    size_t save = i_;
                    i_ += 2;
                    unsigned lo = 0;
                    if (!hex4(lo)) return false;
                    if (lo >= 0xdc00 && lo <= 0xdfff) cp = 0x10000 + ((cp - 0xd800) << 10) + (lo - 0xdc00);
                    else i_ = save;
                }
                if (out) {
                    if (cp >= 0xd800 && cp <= 0xdfff) return false;
                    appendUtf8(*out, cp);
                }
                break;
            }
            default: return false;
            }
        }
        return false;  // no closing quote
    }
    bool hex4(unsigned& v) {
        if (i_ + 4 > s_.size()) return false;
        for (int k = 0; k < 4; ++k) {
            char h = s_[i_++];
            int d = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
        }
        return true;
    }
    bool number() {
        if (peek('-')) ++i_;
        if (peek('0')) ++i_;
        else if (!digits()) return false;
        if (peek('.')) {
            ++i_;
            if (!digits()) return false;
        }
        if (peek('e') || peek('E')) {
            ++i_;
            if (peek('+') || peek('-')) ++i_;
            if (!digits()) return false;
        }
        return true;
    }
    bool digits() {
        size_t start = i_;
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
        return i_ > start;
    }
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
    void ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
        }
    }

    std::string_view s_;
    size_t i_ = 0;
};

inline bool isJsonDocument(std::string_view s) { return JsonReader(s).document(); }

}  // namespace swfuzz
