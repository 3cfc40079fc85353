#include "FrameworkAssertionCheck.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    auto* assertions = new FrameworkAssertionCheck(); // the listeners own it
    ::testing::UnitTest::GetInstance()->listeners().Append (assertions);

    int result = 0;
    {
        // Parameters, timers and editors expect the framework's message manager.
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    return assertions->failedOutsideTests() ? 1 : result;
}
