// Opening an address: which addresses may be opened, the headless log line, refusal, and the
// opener started without a shell and reaped.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/engine/browser.h"
#include "platform/engine/log.h"

using namespace sw;

TEST(Browser, OnlyPlainHttpAndHttpsAddresses) {
    struct Case {
        std::string url;
        bool ok;
    };
    const Case cases[] = {
        {"http://example.org/app", true},
        {"https://example.org/app?id=1&x=%20", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"HtTp://a", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"", false},
        {"ftp://example.org", false},
        {"http://", false},
        {"http:/example.org", false},
        {"https://example.org/a b", false},
        {"https://example.org/\nrm -rf", false},
        {"https://example.org/\t", false},
        {std::string("https://example.org/\0x", 21), false},
        {"https://example.org/\x7f", false},
        {" https://example.org", false},
        {"-https://example.org", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isOpenableAddress(c.url), c.ok) << '"' << c.url << '"';
}

TEST(Browser, HeadlessLogsTheAddressAndRefusalsLogAnError) {
    const Log::Expected provoked("open address: refused (only http:// and https:// addresses without spaces)");
    Log::setEcho(false);
    Log::clear();
    EXPECT_TRUE(openAddress("https://example.org/store", true));
    EXPECT_EQ(Log::count("open address: https://example.org/store"), 1);
    EXPECT_EQ(Log::count("", true), 0);

    EXPECT_FALSE(openAddress("javascript:alert(1)", true));
    EXPECT_FALSE(openAddress("file:///etc/passwd", false));
    EXPECT_EQ(Log::count("", true), 2);
    EXPECT_EQ(Log::count("alert"), 0);  // a refused address is not echoed
}

namespace {
// A stand-in opener on PATH that records its arguments, so the real desktop is never touched.
struct FakeOpener {
    std::filesystem::path dir;
    std::string oldPath;
    // `alone`: the fake folder is all of PATH, so no real opener can be found either.
    explicit FakeOpener(bool alone = false) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "sw-open-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        const auto script = dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << (dir / "args.tmp").string()
                              << "\"\nmv \"" << (dir / "args.tmp").string() << "\" \"" << (dir / "args").string()
                              << "\"\necho noise; echo noise >&2\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        if (const char* p = std::getenv("PATH")) oldPath = p;
        setenv("PATH", (alone ? dir.string() : dir.string() + ":" + oldPath).c_str(), 1);
    }
    ~FakeOpener() {
        setenv("PATH", oldPath.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string waitForArgs() {
        for (int i = 0; i < 500 && !std::filesystem::exists(dir / "args"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir / "args");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
}  // namespace

TEST(Browser, OpenerGetsTheAddressAsOneArgumentAndLeavesNoChild) {
    Log::setEcho(false);
    Log::clear();
    FakeOpener fake;
    // Shell syntax in an address stays inert text: no shell ever sees it.
    const std::string url = "https://example.org/$(touch${IFS}pwned);x=`id`&y='1'";
    ASSERT_TRUE(openAddress(url, false));
    EXPECT_EQ(fake.waitForArgs(), "1|" + url);
    EXPECT_FALSE(std::filesystem::exists(fake.dir / "pwned"));
    EXPECT_EQ(Log::count("", true), 0);
    // The intermediate child was reaped and the opener belongs to init: nothing left to wait for.
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Browser, MissingOpenerIsAnErrorLine) {
    const Log::Expected provoked("open address: xdg-open not found");
    Log::setEcho(false);
    Log::clear();
    FakeOpener fake(true);
    std::filesystem::remove(fake.dir / "xdg-open");
    EXPECT_FALSE(openAddress("https://example.org", false));
    EXPECT_EQ(Log::count("xdg-open", true), 1);
}
