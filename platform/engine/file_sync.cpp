/*
 * Holds one process-wide callback that each commit announcement runs; while it is empty,
 * announcing does nothing.
 */
#include "platform/engine/file_sync.h"

#include <utility>

namespace sw {
namespace {
std::function<void()>& hook() {
    static std::function<void()> h;
    return h;
}
}  // namespace

void setFileSyncHook(std::function<void()> h) { hook() = std::move(h); }

void filesCommitted() {
    if (auto& h = hook()) h();
}

}  // namespace sw
