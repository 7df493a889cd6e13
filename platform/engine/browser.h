// Opening an address in the desktop's browser (store pages, privacy pages).
// Rules: only http:// and https:// addresses without spaces or control bytes are opened. The opener
// (xdg-open) is started with the address as its single argument, never through a shell, and is
// reaped so it leaves no zombie. Headless, the address goes to the log instead. Main thread.
#pragma once
#include <string_view>

namespace sw {

// http:// or https:// (scheme in any case), something after it, no byte <= 0x20 or 0x7f.
bool isOpenableAddress(std::string_view url);

// True when the address was logged (headless) or the opener started; false with one error line.
bool openAddress(std::string_view url, bool headless);

}  // namespace sw
