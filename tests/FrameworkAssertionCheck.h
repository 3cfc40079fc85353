#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

/** Fails the running test when the framework reports an assertion failure.

    Debug builds of the framework print "JUCE Assertion failure in <file>:<line>" through std::cerr and carry on,
    so a real fault would scroll past among passing tests. While installed, this passes everything written to
    std::cerr through unchanged and keeps the lines that report an assertion; at the end of each test it turns
    them into a failure of that test. Lines written between tests (start-up, fixture set-up, shutdown) fail the
    run through failedOutsideTests(). Add it with listeners().Append() so it reports before the result printer.
*/
class FrameworkAssertionCheck : public ::testing::EmptyTestEventListener
{
public:
    FrameworkAssertionCheck();
    ~FrameworkAssertionCheck() override;

    void OnTestStart (const ::testing::TestInfo&) override;
    void OnTestEnd (const ::testing::TestInfo&) override;

    /** Prints the assertions seen outside any test; true when there were some. */
    bool failedOutsideTests();

    static constexpr const char* marker = "JUCE Assertion failure";

private:
    /** Forwards to the original stream buffer and collects complete lines that hold the marker. */
    class Tee : public std::streambuf
    {
    public:
        explicit Tee (std::streambuf& target) : original (target) {}

        std::vector<std::string> take();

        std::streambuf& original;

    protected:
        int_type overflow (int_type c) override;
        std::streamsize xsputn (const char* text, std::streamsize count) override;
        int sync() override;

    private:
        void collect (const char* text, std::streamsize count);

        std::mutex mutex; // tests' own threads may assert too
        std::string line;
        std::vector<std::string> assertions;
    };

    Tee tee;
    std::vector<std::string> outsideTests;
};
