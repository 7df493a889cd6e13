/*
 * Keeps assets of all types in one flat list of type-erased shared pointers, where the type and
 * the name together identify an entry. The typed templates in the header reach the list through
 * put() and find(), which scan it from the front. Because put() overwrites a match before it would
 * append, a pair has at most one entry.
 */
#include "platform/engine/assets.h"

#include <algorithm>

namespace sw {

void Assets::put(std::type_index type, std::string name, std::shared_ptr<void> asset) {
    for (auto& e : entries_)
        if (e.type == type && e.name == name) {
            e.asset = std::move(asset);
            return;
        }
    entries_.push_back({type, std::move(name), std::move(asset)});
}

std::shared_ptr<void> Assets::find(std::type_index type, std::string_view name) const {
    for (auto& e : entries_)
        if (e.type == type && e.name == name) return e.asset;
    return nullptr;
}

bool Assets::remove(std::type_index type, std::string_view name) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.type == type && e.name == name; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

int Assets::unloadUnused() {
    // Freeing a material can leave its textures referenced only by the registry, so repeat until
    // a pass frees nothing.
    int freed = 0;
    for (;;) {
        size_t before = entries_.size();
        // A use count of 1 is the registry's own reference, so the asset has no other owner. Empty
        // entries go too and add to the count.
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [](const Entry& e) { return !e.asset || e.asset.use_count() == 1; }),
                       entries_.end());
        size_t n = before - entries_.size();
        if (n == 0) break;
        freed += static_cast<int>(n);
    }
    return freed;
}

std::vector<std::string> Assets::names() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (auto& e : entries_) out.push_back(e.name);
    return out;
}

}  // namespace sw
