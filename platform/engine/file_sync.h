// Committed writes to the data folder, announced to whoever keeps that folder somewhere else as
// well (the browser build copies it to IndexedDB after each one).
// Rules: filesCommitted() is called by the thread that committed, right after a write is durable
// on the local file system (the main thread in the browser build, which has no writer thread);
// the hook must not call back into the writer. No hook is set natively.
#pragma once
#include <functional>

namespace sw {

void setFileSyncHook(std::function<void()> hook);  // empty: none
void filesCommitted();

}  // namespace sw
