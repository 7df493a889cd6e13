// A SQLite file layer for the reliability suites, preloaded into the game (LD_PRELOAD) and made
// the default in place of the system one. Two faults, chosen by environment variables:
//  - SW_SHIM_POWERLOSS=1: writes are held in the process until the file is synced, as a disk
//    cache holds them until a flush. A kill then loses exactly what a power cut would: every
//    write not yet synced. A truncation reaches the file at once, with the writes before it.
//  - SW_SHIM_FULL=PATH: while PATH exists, a write that would make a file longer fails with
//    SQLITE_FULL, as on a full disk (writes within a file's size still land).
// Reads see the held writes, so the process itself cannot tell. Memory mapping is not offered,
// so every read comes through here.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

sqlite3_vfs* g_real = nullptr;
bool g_powerloss = false;
const char* g_fullFlag = nullptr;  // plain pointer: set before static constructors have run

struct Held {
    sqlite3_int64 offset;
    std::vector<unsigned char> bytes;
};

struct ShimFile {
    sqlite3_file base;  // first: SQLite sees this
    sqlite3_file* real;
    sqlite3_int64 size;  // as the process sees it, held writes included
    std::vector<Held>* held;
};

ShimFile* shim(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f); }

bool diskFull() {
    struct stat st {};
    return g_fullFlag && ::stat(g_fullFlag, &st) == 0;
}

int applyHeld(ShimFile* f) {
    for (const Held& h : *f->held) {
        const int rc = f->real->pMethods->xWrite(f->real, h.bytes.data(), static_cast<int>(h.bytes.size()), h.offset);
        if (rc != SQLITE_OK) return rc;
    }
    f->held->clear();
    return SQLITE_OK;
}

int xClose(sqlite3_file* file) {
    ShimFile* f = shim(file);
    // A file closed by a living process keeps its writes: only a kill loses them.
    int rc = applyHeld(f);
    const int rc2 = f->real->pMethods->xClose(f->real);
    delete f->held;
    sqlite3_free(f->real);
    return rc != SQLITE_OK ? rc : rc2;
}

int xRead(sqlite3_file* file, void* out, int amt, sqlite3_int64 off) {
    ShimFile* f = shim(file);
    int rc = f->real->pMethods->xRead(f->real, out, amt, off);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) return rc;
    auto* dst = static_cast<unsigned char*>(out);
    for (const Held& h : *f->held) {
        const sqlite3_int64 lo = std::max(off, h.offset);
        const sqlite3_int64 hi = std::min(off + amt, h.offset + static_cast<sqlite3_int64>(h.bytes.size()));
        if (lo < hi) std::memcpy(dst + (lo - off), h.bytes.data() + (lo - h.offset), static_cast<size_t>(hi - lo));
    }
    if (off + amt > f->size) {
        const sqlite3_int64 valid = std::max<sqlite3_int64>(0, f->size - off);
        std::memset(dst + valid, 0, static_cast<size_t>(amt - valid));
        return SQLITE_IOERR_SHORT_READ;
    }
    return SQLITE_OK;
}

int xWrite(sqlite3_file* file, const void* data, int amt, sqlite3_int64 off) {
    ShimFile* f = shim(file);
    if (off + amt > f->size && diskFull()) return SQLITE_FULL;
    if (!g_powerloss) {
        const int rc = f->real->pMethods->xWrite(f->real, data, amt, off);
        if (rc == SQLITE_OK) f->size = std::max(f->size, off + amt);
        return rc;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    f->held->push_back({off, std::vector<unsigned char>(p, p + amt)});
    f->size = std::max(f->size, off + amt);
    return SQLITE_OK;
}

int xTruncate(sqlite3_file* file, sqlite3_int64 size) {
    ShimFile* f = shim(file);
    int rc = applyHeld(f);
    if (rc == SQLITE_OK) rc = f->real->pMethods->xTruncate(f->real, size);
    if (rc == SQLITE_OK) f->size = size;
    return rc;
}

int xSync(sqlite3_file* file, int flags) {
    ShimFile* f = shim(file);
    const int rc = applyHeld(f);
    if (rc != SQLITE_OK) return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int xFileSize(sqlite3_file* file, sqlite3_int64* out) {
    *out = shim(file)->size;
    return SQLITE_OK;
}

#define PASS(name, sig, args) \
    int name sig { return shim(file)->real->pMethods->name args; }
PASS(xLock, (sqlite3_file * file, int l), (shim(file)->real, l))
PASS(xUnlock, (sqlite3_file * file, int l), (shim(file)->real, l))
PASS(xCheckReservedLock, (sqlite3_file * file, int* out), (shim(file)->real, out))
PASS(xFileControl, (sqlite3_file * file, int op, void* arg), (shim(file)->real, op, arg))
PASS(xSectorSize, (sqlite3_file * file), (shim(file)->real))
PASS(xDeviceCharacteristics, (sqlite3_file * file), (shim(file)->real))
PASS(xShmMap, (sqlite3_file * file, int pg, int sz, int extend, void volatile** out),
     (shim(file)->real, pg, sz, extend, out))
PASS(xShmLock, (sqlite3_file * file, int off, int n, int flags), (shim(file)->real, off, n, flags))
PASS(xShmUnmap, (sqlite3_file * file, int del), (shim(file)->real, del))
#undef PASS
void xShmBarrier(sqlite3_file* file) { shim(file)->real->pMethods->xShmBarrier(shim(file)->real); }

const sqlite3_io_methods kMethods = {
    2,  // no xFetch: every read passes through xRead
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    nullptr,
    nullptr,
};

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    ShimFile* f = shim(file);
    f->base.pMethods = nullptr;
    f->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_real->szOsFile));
    if (!f->real) return SQLITE_NOMEM;
    std::memset(f->real, 0, static_cast<size_t>(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK || !f->real->pMethods) {
        if (f->real->pMethods) f->real->pMethods->xClose(f->real);
        sqlite3_free(f->real);
        return rc != SQLITE_OK ? rc : SQLITE_CANTOPEN;
    }
    f->held = new std::vector<Held>();
    f->size = 0;
    f->real->pMethods->xFileSize(f->real, &f->size);
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int xDelete(sqlite3_vfs*, const char* n, int s) { return g_real->xDelete(g_real, n, s); }
int xAccess(sqlite3_vfs*, const char* n, int f, int* o) { return g_real->xAccess(g_real, n, f, o); }
int xFullPathname(sqlite3_vfs*, const char* n, int sz, char* o) { return g_real->xFullPathname(g_real, n, sz, o); }
void* xDlOpen(sqlite3_vfs*, const char* n) { return g_real->xDlOpen(g_real, n); }
void xDlError(sqlite3_vfs*, int n, char* m) { g_real->xDlError(g_real, n, m); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return g_real->xDlSym(g_real, h, s); }
void xDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int xRandomness(sqlite3_vfs*, int n, char* o) { return g_real->xRandomness(g_real, n, o); }
int xSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int xCurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int xGetLastError(sqlite3_vfs*, int n, char* o) { return g_real->xGetLastError(g_real, n, o); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

sqlite3_vfs g_shim;

__attribute__((constructor)) void install() {
    const char* pl = std::getenv("SW_SHIM_POWERLOSS");
    const char* full = std::getenv("SW_SHIM_FULL");
    g_powerloss = pl && std::strcmp(pl, "1") == 0;
    g_fullFlag = full && *full ? full : nullptr;
    if (!g_powerloss && !g_fullFlag) return;
    g_real = sqlite3_vfs_find(nullptr);
    if (!g_real) return;
    g_shim = sqlite3_vfs{};
    g_shim.iVersion = 2;
    g_shim.szOsFile = static_cast<int>(sizeof(ShimFile));
    g_shim.mxPathname = g_real->mxPathname;
    g_shim.zName = "sw-shim";
    g_shim.xOpen = xOpen;
    g_shim.xDelete = xDelete;
    g_shim.xAccess = xAccess;
    g_shim.xFullPathname = xFullPathname;
    g_shim.xDlOpen = xDlOpen;
    g_shim.xDlError = xDlError;
    g_shim.xDlSym = xDlSym;
    g_shim.xDlClose = xDlClose;
    g_shim.xRandomness = xRandomness;
    g_shim.xSleep = xSleep;
    g_shim.xCurrentTime = xCurrentTime;
    g_shim.xGetLastError = xGetLastError;
    g_shim.xCurrentTimeInt64 = xCurrentTimeInt64;
    sqlite3_vfs_register(&g_shim, 1);
}

}  // namespace
