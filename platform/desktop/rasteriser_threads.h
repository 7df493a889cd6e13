// A software GL renderer (Mesa's llvmpipe, the stand-in for a weak phone's GPU) draws on threads
// of its own. Given a few cores to itself (a benchmark run under taskset), the scheduler now and
// then leaves two of those threads on one core for a whole frame, and that frame takes as long as
// on a single core. spreadRasteriserThreads() pins each of them to a core of its own from the
// process's allowed set (thread k to the k-th allowed core, round robin); the main thread keeps
// the whole set.
// Rules of use: call after the GL context is made (the renderer starts its threads with it), and
// only where the process owns its cores: on a shared machine pinning stacks every process's
// threads on the same first cores. Linux only; elsewhere it does nothing.
#pragma once

namespace sw {

// How many renderer threads were pinned (0: none found, or fewer than two cores allowed).
int spreadRasteriserThreads();

}  // namespace sw
