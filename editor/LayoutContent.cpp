/*
 * Opaque layout component; its paint only runs the optional background callback.
 */
#include "LayoutContent.h"

LayoutContent::LayoutContent()
{
    setOpaque (true);
}

void LayoutContent::paint (juce::Graphics& g)
{
    if (paintBackground != nullptr)
        paintBackground (g);
}
