// Every test binary runs its tests with the log in strict mode: an error line the test did not
// declare (Log::Expected) fails the test that logged it, at the line, with its text. The game
// itself logs and skips such mistakes; here they are wiring faults to mend.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/log.h"

namespace {

class StrictLog : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        sw::Log::clearExpected();
        sw::Log::setUnexpectedHandler([](const std::string& line) {
            ADD_FAILURE() << "unexpected error line: " << line
                          << "\n  (a test that provokes it declares it with sw::Log::Expected)";
        });
        sw::Log::setStrict(true);
    }
    void OnTestEnd(const testing::TestInfo&) override {
        sw::Log::setStrict(false);
        sw::Log::setUnexpectedHandler({});
        sw::Log::clearExpected();
    }
};

[[maybe_unused]] const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new StrictLog);
    return true;
}();

}  // namespace
