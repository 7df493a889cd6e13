/*
 * Turns engine values into JSON and JSON into text. describeComponent() hands a visitor to the
 * component's fields(), and every value it is given passes through put(), which files it in the
 * root object or the innermost open list.
 */
#include "platform/engine/json.h"

#include <utility>
#include <vector>

#include "platform/engine/object.h"

namespace sw {

// The casts choose the double serializer, so 0.1f comes out with a double's digits rather than as
// "0.1".
void to_json(Json& j, const Vec3& v) {
    // Doubles, as the driver has always answered positions.
    j = Json::array({static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)});
}

std::string jsonText(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

void appendJsonString(std::string& out, std::string_view s) { out += jsonText(Json(s)); }

bool isValidUtf8(std::string_view s) {
    // The library's own decoder judges, so what passes here is what it writes unchanged.
    try {
        (void)Json(s).dump();
        return true;
    } catch (const Json::type_error&) { return false; }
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
        // An empty handle fails both casts and is written as null.
        Entity* e = r.entity();
        if (auto* g = dynamic_cast<GameObject*>(e)) put(n, Json(g->path()));
        else if (auto* c = dynamic_cast<Component*>(e)) put(n, Json(c->gameObject().path()));
        else put(n, Json());
    }
    void beginList(const char* n) override { stack_.push_back({n ? n : "", Json::array()}); }
    void endList() override {
        // The list is popped before put() runs, so it lands in its parent and not in itself.
        auto top = std::move(stack_.back());
        stack_.pop_back();
        put(top.first.empty() ? nullptr : top.first.c_str(), std::move(top.second));
    }

private:
    // Inside a list the name is ignored: list "a" with values 1 and 2 becomes {"a":[1,2]}. At the
    // root, a value without a name is dropped.
    void put(const char* n, Json v) {
        if (!stack_.empty()) stack_.back().second.push_back(std::move(v));
        else if (n) root[n] = std::move(v);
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
