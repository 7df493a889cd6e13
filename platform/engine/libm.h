// The float functions of the C maths library whose last bits differ between C libraries
// (sinf, cosf, sincosf, tanf, asinf, acosf, atanf, atan2f, expf, logf, powf, hypotf), written once
// here and linked in place of the C library's, so the desktop and browser builds step the physics
// and the game to the same bits from the same seed.
//
// Why ours and not a kept library: what matters here is not accuracy but that every build gets the
// same last bit, and the C libraries differ exactly there (glibc on the desktop, musl under
// emscripten, each version its own). A maths library from a package would be one more build of
// the same differences, or would need the C library's own names replaced all the same; a dozen
// functions written once and linked everywhere is the smaller thing to keep.
//
// Rules of use:
//  - Nothing to call: the definitions carry the C names, so every caller gets them - our code,
//    the physics library built from source for the browser, and the prebuilt shared one on the
//    desktop (the program's definitions come first in its symbol lookup).
//  - Each is evaluated in double and rounded once, so it is within one unit in the last place of
//    the true value (almost always the nearest float). Arguments beyond 2^28 radians are reduced
//    by a plain remainder of 2 pi: the same bits on every build, not an accurate sine.
//  - The function below tells which implementation a call by name reaches; the tests use it to
//    prove the link.
#pragma once

namespace sw::libm {

// The address of our acosf, for comparing with what the program's symbol lookup finds.
using FloatFn = float (*)(float);
FloatFn ourAcosf();

}  // namespace sw::libm
