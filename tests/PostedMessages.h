#pragma once

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace testing_helpers
{
/** Runs the message loop until everything posted so far is delivered, and what that posts in turn: a message
    posted behind them marks the end, so a busy machine only makes the wait longer, never short of them. */
inline void deliverPostedMessages (int rounds = 2)
{
    for (int round = 0; round < rounds; ++round)
    {
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });

        // Generous: only a hang gets here.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;
        while (! *delivered && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        ASSERT_TRUE (*delivered) << "the message loop hung";
    }
}
} // namespace testing_helpers
