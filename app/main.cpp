// siteworks: the game. `--headless --drive` runs the line driver, `--headless --autoplay` the
// autoplay player; the desktop window build comes later.
#include <cstdio>
#include <string>
#include <vector>

#include "app/runner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    sw::RunnerOptions opts;
    std::string error;
    if (!sw::parseOptions(args, opts, error)) {
        std::fprintf(stderr, "siteworks: %s\n", error.c_str());
        std::fprintf(stderr,
                     "usage: siteworks --headless --drive [--data-dir DIR] [--seed N] [--clock YYYY-MM-DDTHH:MM:SS] "
                     "[--tz NAME]\n       siteworks --headless --autoplay [--mode M] [--level L] [--data-dir DIR] "
                     "[--seed N]\n");
        return 2;
    }
    if (!opts.headless) {
        std::fprintf(stderr, "siteworks: the desktop build comes later; run with --headless --drive\n");
        return 2;
    }
    if (opts.autoplay) return sw::runAutoplay(opts);
    return sw::runDriver(opts);
}
