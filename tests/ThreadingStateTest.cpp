#include "ProcessorFixture.h"
#include "StateReader.h"

#include <atomic>
#include <thread>

using namespace testing_helpers;

// Suites named Threading* are the ones the thread-sanitizer run selects.

namespace
{
/** A host state whose values for the given parameters are numeric strings padded with zeros. */
juce::MemoryBlock stateWithPaddedStrings (std::initializer_list<std::pair<const char*, const char*>> values)
{
    const auto zeros = juce::String::repeatedString ("0", 2000);
    juce::ValueTree tree ("Parameters");
    for (const auto& [id, number] : values)
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", number + zeros } }), nullptr);

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    tree.writeToStream (out);
    return block;
}

bool holdsAString (const juce::MemoryBlock& saved)
{
    const auto tree = StateReader::read (saved.getData(), saved.getSize());
    for (const auto& child : tree)
        if (child.getProperty ("value").isString())
            return true;
    return false;
}
} // namespace

// A host that saves on one thread while it restores on another, with automation and the parameters' flush timer
// running. The previous restore handed the framework the strings as they came and read the live tree beside its
// flush: saves taken between its two replaces held the padded strings (thousands of them in a run), and the
// thread sanitizer reported the read against the flush's write.
TEST (ThreadingState, SavesDuringRestoresNeverHoldAString)
{
    constexpr int numRestores = 400;
    const juce::MemoryBlock states[] = {
        stateWithPaddedStrings ({ { "Feedback", "50.0" }, { "Mix", "40.0" }, { "Peak1Gain", "6.0" }, { "On", "1." } }),
        stateWithPaddedStrings ({ { "Feedback", "60.0" }, { "Mix", "70.0" }, { "Peak1Gain", "-3.0" }, { "On", "0." } }),
    };

    OmbriveProcessor p;
    std::atomic<bool> restoring { true };
    std::atomic<int> saves { 0 }, savesWithAString { 0 }, automated { 0 };

    std::thread restorer ([&]
                          {
                              for (int i = 0; i < numRestores; ++i)
                              {
                                  // The other threads keep pace, however the machine schedules them.
                                  while (saves < i / 4 || automated < i / 4)
                                      std::this_thread::yield();
                                  p.setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
                              }
                              restoring = false;
                          });

    std::thread saver ([&]
                       {
                           while (restoring)
                           {
                               juce::MemoryBlock saved;
                               p.getStateInformation (saved);
                               ++saves;
                               if (holdsAString (saved))
                                   ++savesWithAString;
                           }
                       });

    // Other parameters move, so the framework's flush has values to write into the live tree.
    std::thread automation ([&]
                            {
                                auto* wow = p.apvts.getParameter ("Wow");
                                auto* drive = p.apvts.getParameter ("Drive");
                                for (int i = 0; restoring; ++i)
                                {
                                    wow->setValueNotifyingHost ((float) (i % 100) / 100.0f);
                                    drive->setValueNotifyingHost ((float) ((i * 7) % 100) / 100.0f);
                                    ++automated;
                                }
                            });

    // The parameters' flush timer runs on this, the message thread.
    while (restoring)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    restorer.join();
    saver.join();
    automation.join();

    EXPECT_GE (saves.load(), numRestores / 4);
    EXPECT_EQ (savesWithAString.load(), 0) << "of " << saves.load() << " saves";

    // The last restore's numbers, as the parameters took them.
    EXPECT_FLOAT_EQ (raw (p, "Feedback"), 60.0f);
    EXPECT_FLOAT_EQ (raw (p, "Mix"), 70.0f);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    EXPECT_FALSE (holdsAString (saved));
}
