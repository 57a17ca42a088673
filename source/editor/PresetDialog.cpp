/*
 * Builds and runs a modal panel inside the window. The constructor fills the labels, the optional
 * name field and the buttons from a Content. parentHierarchyChanged moves keyboard focus once the
 * panel is on screen. paint and resized both take their rectangle from panelBounds, so the drawn
 * panel and the laid-out children agree. Every way of answering (the buttons, Return or Escape in
 * the field or on the panel) ends in close, which hands the Closed callback the verdict and the
 * typed name.
 */
#include "editor/PresetDialog.h"

#include "editor/Palette.h"

namespace starlyre::ui
{
namespace
{
// Panel layout in pixels. panelBounds and resized both read these, so changing one moves both the
// painted panel and the children placed on it.
constexpr int panelWidth = 420;
constexpr int margin = 18;
constexpr int rowHeight = 30;
constexpr int buttonWidth = 110;
} // namespace

// hasCancel is fixed here. An empty cancelText makes a one-button message, and Escape on the panel
// then confirms instead of cancelling.
PresetDialog::PresetDialog (const Content& content, Closed onClosed)
    : closed (std::move (onClosed)), hasCancel (content.cancelText.isNotEmpty())
{
    setName (content.title);
    setWantsKeyboardFocus (true);

    title.setText (content.title, juce::dontSendNotification);
    title.setFont (font (16.0f, true));
    message.setText (content.message, juce::dontSendNotification);
    message.setFont (font (13.0f, false));
    message.setJustificationType (juce::Justification::topLeft);
    for (auto* label : { &title, &message })
    {
        label->setColour (juce::Label::textColourId, palette::text);
        addAndMakeVisible (*label);
    }

    nameField.setText (content.name, false);
    nameField.setTitle ("Preset name");
    nameField.setFont (font (14.0f, false));
    nameField.onReturnKey = [this] { close (true); };
    nameField.onEscapeKey = [this] { close (false); };
    // Added hidden and shown only when a name is asked for. panelBounds and resized test its
    // visibility to decide whether to make room for it.
    addChildComponent (nameField);
    nameField.setVisible (content.asksForName);

    confirmButton.setButtonText (content.confirmText);
    cancelButton.setButtonText (content.cancelText);
    confirmButton.onClick = [this] { close (true); };
    cancelButton.onClick = [this] { close (false); };
    addAndMakeVisible (confirmButton);
    addChildComponent (cancelButton);
    cancelButton.setVisible (hasCancel);
}

void PresetDialog::parentHierarchyChanged()
{
    // Typing goes to the name at once; a message answers to Return and Escape.
    if (isShowing())
    {
        if (nameField.isVisible())
        {
            nameField.grabKeyboardFocus();
            nameField.selectAll();
        }
        else
        {
            grabKeyboardFocus();
        }
    }
}

juce::Rectangle<int> PresetDialog::panelBounds() const
{
    // Without the field this is 36 + 30 + 48 + 30 + 8 = 152 pixels. With it, 40 more (the row plus
    // the 4 and 6 pixel gaps in resized), which makes 192. The width is always 420, centred in the
    // dialog's bounds.
    const int height = margin * 2 + rowHeight + 48 + (nameField.isVisible() ? rowHeight + 10 : 0) + rowHeight + 8;
    return getLocalBounds().withSizeKeepingCentre (panelWidth, height);
}

void PresetDialog::paint (juce::Graphics& g)
{
    // The window behind stays visible but out of reach until the question is answered.
    g.fillAll (palette::dark.withAlpha (0.35f));
    const auto panel = panelBounds().toFloat();
    g.setColour (palette::surface);
    g.fillRoundedRectangle (panel, 8.0f);
    g.setColour (palette::outline);
    g.drawRoundedRectangle (panel.reduced (0.5f), 8.0f, 1.0f);
}

void PresetDialog::resized()
{
    auto area = panelBounds().reduced (margin);
    title.setBounds (area.removeFromTop (rowHeight));
    message.setBounds (area.removeFromTop (48));
    if (nameField.isVisible())
    {
        area.removeFromTop (4);
        nameField.setBounds (area.removeFromTop (rowHeight));
        area.removeFromTop (6);
    }
    // The buttons share the bottom row, aligned right: confirm at the far right, cancel 10 pixels
    // to its left. Cancel is placed even when it is hidden.
    auto buttons = area.removeFromBottom (rowHeight);
    confirmButton.setBounds (buttons.removeFromRight (buttonWidth));
    buttons.removeFromRight (10);
    cancelButton.setBounds (buttons.removeFromRight (buttonWidth));
}

bool PresetDialog::keyPressed (const juce::KeyPress& key)
{
    // On a one-button message Escape counts as confirming, since there is no cancel to choose.
    if (key == juce::KeyPress::returnKey)
        close (true);
    else if (key == juce::KeyPress::escapeKey)
        close (! hasCancel);
    // Keys stay here while the question is open, so they never play the instrument behind it.
    return true;
}

void PresetDialog::close (bool confirmed)
{
    // The owner may delete this from the callback: nothing here is touched after it.
    auto callback = std::move (closed);
    // The name is read before the callback runs, while this object is still certainly alive.
    const auto name = nameField.getText();
    if (callback)
        callback (confirmed, name);
}
} // namespace starlyre::ui
