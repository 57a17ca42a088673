#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace starlyre::ui
{
/** A question or a message inside the window, over everything else in it: a title, a line of
    text, an optional name field, and one or two buttons. Return confirms, Escape cancels. It
    shows where the preset action was taken, also in a plug-in window that a host keeps apart. */
class PresetDialog : public juce::Component
{
public:
    struct Content
    {
        juce::String title;
        juce::String message;
        juce::String confirmText = "OK";
        juce::String cancelText; // none: a message with one button
        bool asksForName = false;
        juce::String name;
    };

    /** Called once, with whether the person confirmed and the name as typed. */
    using Closed = std::function<void (bool confirmed, const juce::String& name)>;

    PresetDialog (const Content& content, Closed onClosed);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void parentHierarchyChanged() override;

    juce::Label title, message;
    juce::TextEditor nameField;
    juce::TextButton confirmButton, cancelButton;

private:
    void close (bool confirmed);
    juce::Rectangle<int> panelBounds() const;

    Closed closed;
    bool hasCancel;
};
} // namespace starlyre::ui
