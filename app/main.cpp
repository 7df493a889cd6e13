// siteworks: the game. Without --headless it opens the game window (with --drive the line driver
// runs the windowed game); `--headless --drive` runs the line driver, `--headless --autoplay` the
// autoplay player. With no display the windowed game says so and runs the headless autoplay.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/runner.h"
#include "platform/engine/engine.h"
#ifdef SW_HAVE_DESKTOP
#include "platform/desktop/desktop.h"
#include "platform/desktop/host.h"
#endif
#ifdef SW_WEB_TEST_HOOKS
#include "app/driver.h"
#include "platform/web/probe.h"
#endif

namespace {

#ifdef SW_HAVE_DESKTOP
// Takes the window options out of the arguments; the rest go to the runner's parser.
bool takeDesktopOptions(std::vector<std::string>& args, sw::DesktopOptions& d, std::string& error) {
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--screenshot-after") {
            if (i + 2 >= args.size()) {
                error = "--screenshot-after needs SECONDS and FILE";
                return false;
            }
            char* end = nullptr;
            double s = std::strtod(args[i + 1].c_str(), &end);
            if (!end || *end != '\0' || !(s >= 0 && s <= 3600)) {
                error = "bad --screenshot-after seconds: " + args[i + 1];
                return false;
            }
            d.screenshotAfterSeconds = s;
            d.screenshotAfterFile = args[i + 2];
            d.quitAfterScreenshot = true;
            i += 2;
        } else if (a == "--window") {
            // A given size is for this run only: it neither reads nor replaces the remembered one.
            if (i + 1 >= args.size() || !sw::parseWindowSize(args[i + 1], d.width, d.height)) {
                error = "--window needs WIDTHxHEIGHT (320x180 and up), got " +
                        (i + 1 < args.size() ? args[i + 1] : "nothing");
                return false;
            }
            d.rememberGeometry = false;
            ++i;
        } else if (a == "--fullscreen") {
            d.fullscreen = true;
        } else {
            rest.push_back(a);
        }
    }
    args.swap(rest);
    return true;
}
#endif

}  // namespace

// The game as the command line asks for it; main() adds the strict verdict to its status.
static int run(std::vector<std::string> args) {
    sw::RunnerOptions opts;
    std::string error;
    bool parsed = true;
#ifdef SW_HAVE_DESKTOP
    sw::prepareHost();
    sw::DesktopOptions desk;
    parsed = takeDesktopOptions(args, desk, error);
#endif
    if (!parsed || !sw::parseOptions(args, opts, error)) {
        std::fprintf(stderr, "siteworks: %s\n", error.c_str());
        std::fprintf(
            stderr,
            "usage: siteworks [--drive] [--window WIDTHxHEIGHT] [--fullscreen] [--screenshot-after SECONDS FILE] "
            "[--data-dir DIR] [--seed N] [--ads-test]\n       siteworks --headless --drive [--data-dir DIR] [--seed N] "
            "[--clock YYYY-MM-DDTHH:MM:SS] [--tz NAME] [--ads-test]\n       siteworks --headless --autoplay [--mode M] "
            "[--level L] [--data-dir DIR] [--seed N]\n");
        return 2;
    }
    sw::beginStrict(opts);
    if (!opts.headless) {
#ifdef SW_HAVE_DESKTOP
        std::string why;
        if (sw::desktopVideoAvailable(&why)) {
            if (opts.drive) {
                // The driver runs the frames; the session draws each one into the window.
                std::unique_ptr<sw::DesktopSession> session;
                opts.attach = [&](sw::Engine& e) {
                    std::string err;
                    session = sw::DesktopSession::open(e, desk, &err);
                    if (!session) std::fprintf(stderr, "siteworks: %s; driving without a window\n", err.c_str());
                };
                int rc = sw::runDriver(opts);
                session.reset();
                return rc;
            }
            int status = sw::kExitBadStart;
            std::unique_ptr<sw::Engine> engine = sw::startEngine(opts, error, &status);
            if (!engine) {
                std::fprintf(stderr, "siteworks: %s\n", error.c_str());
                if (status == sw::kExitAlreadyRunning) sw::desktopShowMessage("Site Works", error);
                return status;
            }
            desk.readBack = desk.screenshotAfterSeconds >= 0;  // a player's frames go straight to the window
#ifdef SW_WEB_TEST_HOOKS
            // The browser test asks what the line driver answers; it lives as long as the page.
            static sw::Driver asker(*engine);
            sw::web::setAskHandler([](std::string_view line) { return asker.handle(line); });
#endif
            int rc = sw::runDesktop(*engine, desk);
            // Progress still unsaved (a full disk): asked about before it is lost.
            const int saved = sw::saveBeforeExit(*engine, [](const std::string& words) {
                return sw::desktopAskRetry("Site Works: progress not saved", words);
            });
            if (saved != 0 && rc == 0) rc = saved;
            engine.reset();  // scene torn down, store closed
            return rc;
        }
        std::fprintf(stderr, "siteworks: no display (%s): running headless instead\n", why.c_str());
#else
        std::fprintf(stderr, "siteworks: built without the desktop backend: running headless instead\n");
#endif
        opts.headless = true;
        if (!opts.drive) opts.autoplay = true;
    }
    if (opts.autoplay) return sw::runAutoplay(opts);
    return sw::runDriver(opts);
}

int main(int argc, char** argv) { return sw::strictVerdict(run(std::vector<std::string>(argv + 1, argv + argc))); }
