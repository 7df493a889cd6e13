// The asset registry: textures, meshes, materials and audio clips kept under a name for the
// whole run, across scene loads.
//
// Rules: assets are plain objects under shared ownership (std::shared_ptr). Whatever holds one
// (a renderer, a material, an audio source, a component field) keeps it alive. The registry holds
// one reference of its own, so a named asset outlives the scene that made it; unloadUnused() drops
// the registry's reference to every asset that nobody else refers to any more (and then to what
// those alone kept alive), which frees it. Names are unique per asset type. Main thread only.
//
//   auto& assets = engine.module<Assets>();
//   auto mat = assets.getOrMake<Material>("road", [] { return std::make_shared<Material>("Standard"); });
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/engine.h"

namespace sw {

class Assets : public EngineModule {
public:
    explicit Assets(Engine&) {}

    // Registers `asset` under `name`, replacing an earlier asset of the same type and name.
    template <class T>
    std::shared_ptr<T> add(std::string name, std::shared_ptr<T> asset) {
        put(std::type_index(typeid(T)), std::move(name), asset);
        return asset;
    }
    // The asset of type T under `name`, or empty.
    template <class T>
    std::shared_ptr<T> get(std::string_view name) const {
        return std::static_pointer_cast<T>(find(std::type_index(typeid(T)), name));
    }
    template <class T, class Make>
    std::shared_ptr<T> getOrMake(std::string_view name, Make&& make) {
        if (auto a = get<T>(name)) return a;
        return add<T>(std::string(name), std::shared_ptr<T>(make()));
    }
    bool remove(std::type_index type, std::string_view name);

    // Frees every registered asset nothing outside the registry refers to; returns how many.
    int unloadUnused();
    int count() const { return static_cast<int>(entries_.size()); }
    std::vector<std::string> names() const;

private:
    struct Entry {
        std::type_index type;
        std::string name;
        std::shared_ptr<void> asset;
    };
    void put(std::type_index type, std::string name, std::shared_ptr<void> asset);
    std::shared_ptr<void> find(std::type_index type, std::string_view name) const;
    std::vector<Entry> entries_;
};

}  // namespace sw
