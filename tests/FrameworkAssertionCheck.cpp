/*
 * Catches framework assertion reports written to std::cerr and turns them into test failures. The
 * Tee stream buffer replaces cerr's buffer, forwards every character to the original, and uses
 * collect to gather complete lines that contain marker, under a mutex. take hands over the lines
 * gathered so far and empties the list. OnTestStart files anything gathered since the previous
 * test as outside any test. OnTestEnd fails the current test for each line gathered during it.
 * failedOutsideTests does the final drain.
 */
#include "FrameworkAssertionCheck.h"

#include <iostream>
#include <utility>

// tee captures cerr's current buffer before it is replaced, so forwarding goes to the real output.
FrameworkAssertionCheck::FrameworkAssertionCheck() : tee (*std::cerr.rdbuf())
{
    std::cerr.rdbuf (&tee);
}

FrameworkAssertionCheck::~FrameworkAssertionCheck()
{
    // Restoring the buffer before tee is destroyed keeps cerr from pointing at a destroyed buffer.
    std::cerr.rdbuf (&tee.original);
}

void FrameworkAssertionCheck::OnTestStart (const ::testing::TestInfo&)
{
    for (auto& a : tee.take())
        outsideTests.push_back (std::move (a));
}

void FrameworkAssertionCheck::OnTestEnd (const ::testing::TestInfo&)
{
    // Still inside the test here: the failure counts against it, and the printer, called after this listener,
    // reports it as failed.
    for (const auto& a : tee.take())
        ADD_FAILURE() << "the framework reported: " << a;
}

bool FrameworkAssertionCheck::failedOutsideTests()
{
    for (auto& a : tee.take())
        outsideTests.push_back (std::move (a));

    for (const auto& a : outsideTests)
        std::cout << "FAILED outside any test, the framework reported: " << a << std::endl;
    return ! outsideTests.empty();
}

std::vector<std::string> FrameworkAssertionCheck::Tee::take()
{
    const std::scoped_lock lock (mutex);
    return std::exchange (assertions, {});
}

FrameworkAssertionCheck::Tee::int_type FrameworkAssertionCheck::Tee::overflow (int_type c)
{
    if (traits_type::eq_int_type (c, traits_type::eof()))
        return traits_type::not_eof (c);

    const auto ch = traits_type::to_char_type (c);
    collect (&ch, 1);
    return original.sputc (ch);
}

std::streamsize FrameworkAssertionCheck::Tee::xsputn (const char* text, std::streamsize count)
{
    collect (text, count);
    return original.sputn (text, count);
}

int FrameworkAssertionCheck::Tee::sync()
{
    return original.pubsync();
}

void FrameworkAssertionCheck::Tee::collect (const char* text, std::streamsize count)
{
    const std::scoped_lock lock (mutex);
    for (std::streamsize i = 0; i < count; ++i)
    {
        // Characters build up until a newline; a last line with no newline is never checked.
        if (text[i] != '\n')
        {
            line += text[i];
            continue;
        }

        if (line.find (marker) != std::string::npos)
            assertions.push_back (line);
        line.clear();
    }
}
