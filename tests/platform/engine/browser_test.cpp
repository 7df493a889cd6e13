// Opening an address: which addresses may be opened, the headless log line, and refusal.
#include <gtest/gtest.h>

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
