/*
 * Resolves the web addresses, a non-empty stored setting winning over the default, opens addresses
 * for callers, and holds the one ad link they share.
 */
#include "game/core/scene_flow.h"

#include "platform/engine/browser.h"
#include "platform/engine/engine.h"
#include "platform/engine/render.h"
#include "platform/engine/store.h"

namespace sw::game {
namespace ExternalLinks {
namespace {
std::string setting(Engine& e, std::string_view key, std::string_view def) {
    std::string v = e.store().getString(std::string(key), "");
    return v.empty() ? std::string(def) : v;
}
}  // namespace

std::string privacyPolicy(Engine& e) { return setting(e, PrivacyPolicyKey, PrivacyPolicyDefault); }
std::string terms(Engine& e) { return setting(e, TermsKey, TermsDefault); }
std::string storePage(Engine& e) { return setting(e, StorePageKey, StorePageDefault); }

bool openExternal(Engine& e, std::string_view url) {
    // Without a drawing backend there is no desktop to open a browser on.
    const bool headless = e.module<Rendering>().nullBackend() != nullptr;
    return openAddress(url, headless);
}
}  // namespace ExternalLinks

AdFacadeLink& adFacadeLink() {
    // Built on the first call and kept until the process ends, so a function filled in through
    // this reference is seen by every later caller.
    static AdFacadeLink link;
    return link;
}

}  // namespace sw::game
