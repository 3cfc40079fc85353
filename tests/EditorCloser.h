#pragma once

#include "OmbriveProcessorEditor.h"

#include <memory>

namespace testing_helpers
{
/** Deletes an editor as a host's wrapper does: the processor first hears that its active editor goes
    (the framework asserts in the editor's destructor otherwise). */
struct EditorCloser
{
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        if (editor == nullptr)
            return;

        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};

/** An editor opened through the processor and closed as a host closes it. */
template <typename EditorType = OmbriveProcessorEditor>
using HostedEditor = std::unique_ptr<EditorType, EditorCloser>;

/** Opens the processor's editor as a host does. */
inline HostedEditor<> openEditor (OmbriveProcessor& processor)
{
    return HostedEditor<> (dynamic_cast<OmbriveProcessorEditor*> (processor.createEditorIfNeeded()));
}
} // namespace testing_helpers
