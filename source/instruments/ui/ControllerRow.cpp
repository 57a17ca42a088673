// A row of the controller setup: learn, clear and tune one binding.
#include "instruments/ui/ControllerRow.h"

#include "instruments/ui/Lettering.h"

namespace instruments::ui
{
namespace
{
// Cleared and pickup widgets are dimmed but still visible when they do not apply.
constexpr float dimmedClearAlpha = 0.42f;
constexpr float dimmedPickupAlpha = 0.4f;
// The last index of the four-item encoder menu, which is also the highest encoder format value.
constexpr int lastEncoderFormat = 3;

// Widget columns, in row pixels: knob rows make room for the encoder menu and pickup switch.
const juce::Range<int> knobSourceColumn { 105, 255 };
// Action rows have no encoder or pickup widgets, so their source label runs from x 197 to 522,
// just short of Learn at 533.
const juce::Range<int> actionSourceColumn { 197, 522 };
const juce::Range<int> encoderColumn { 265, 440 };
const juce::Range<int> pickupColumn { 449, 524 };
const juce::Range<int> learnColumn { 533, 609 };
const juce::Range<int> clearColumn { 618, 694 };
constexpr int knobNameWidth = 94;
constexpr int actionNameWidth = 185;

// Widgets fill the row's full height and differ only in their horizontal column.
void place (juce::Component& c, juce::Range<int> column, int height)
{
    c.setBounds (column.getStart(), 0, column.getLength(), height);
}
} // namespace

ControllerRow::ControllerRow (ControllerMap& m, const ControllerTheme& t, int slotIndex, const juce::String& rowName,
                              std::function<void()> onChange)
    : map (m), theme (t), slot (slotIndex), name (rowName), callback (std::move (onChange))
{
    // The row's name becomes its title in the panel's accessibility walk. It also prefixes the
    // names of its widgets.
    setName (name);
    sourceLabel.setFont (font (11.5f, false));
    sourceLabel.setJustificationType (juce::Justification::centredLeft);
    sourceLabel.setColour (juce::Label::textColourId, theme.mutedText);
    sourceLabel.setName (name + " MIDI source");
    learnButton.setName ("Learn " + name);
    clearButton.setName ("Clear " + name);
    addAndMakeVisible (sourceLabel);
    addAndMakeVisible (learnButton);
    addAndMakeVisible (clearButton);

    // The tooltip depends on the slot kind: knob slots, the strum slot, or the other action slots.
    if (isKnobRow())
        learnButton.setTooltip ("Turn one knob to assign it to " + name + ".");
    else if (slot == ControllerMap::strumPlateSlot)
        learnButton.setTooltip ("Move a knob, wheel or slider to assign the strum plate.");
    else
        learnButton.setTooltip ("Press one pad or button to assign " + name + ".");
    clearButton.setTooltip ("Remove this assignment. Its input becomes available to other controls.");
    learnButton.onClick = [this] { learnClicked(); };
    clearButton.onClick = [this] { clearClicked(); };

    // The encoder and pickup widgets exist in every row, but they are only shown, laid out and
    // refreshed in knob rows.
    if (isKnobRow())
    {
        encoderMenu.setColour (juce::ComboBox::textColourId, theme.text);
        encoderMenu.setColour (juce::ComboBox::backgroundColourId, theme.surface);
        encoderMenu.setColour (juce::ComboBox::outlineColourId, theme.outline);
        // Item index is the encoder format.
        encoderMenu.addItemList ({ "Absolute", "Relative: offset", "Relative: 2s", "Relative: sign" }, 1);
        encoderMenu.setName (name + " encoder format");
        encoderMenu.setTooltip ("Match the controller's encoder setting: absolute, binary offset, two's complement or "
                                "sign magnitude.");
        pickupButton.setName (name + " pickup");
        pickupButton.setTooltip ("With absolute knobs, wait until the knob reaches the current sound value before "
                                 "changing it.");
        encoderMenu.onChange = [this] { encoderChanged(); };
        pickupButton.onClick = [this] { pickupClicked(); };
        addAndMakeVisible (encoderMenu);
        addAndMakeVisible (pickupButton);
    }
    refresh();
}

bool ControllerRow::isKnobRow() const noexcept
{
    // Knob slots form one contiguous range starting at firstKnobSlot, with knobCount slots in it.
    return slot >= ControllerMap::firstKnobSlot && slot < ControllerMap::firstKnobSlot + ControllerMap::knobCount;
}

bool ControllerRow::isBeingLearned() const noexcept { return map.learningSlot() == slot; }

void ControllerRow::changedMap()
{
    if (callback)
        callback();
}

void ControllerRow::learnClicked()
{
    // Notifying the panel makes it refresh every row, so a row that was waiting before drops its
    // "Waiting" state.
    map.beginLearn (slot);
    changedMap();
    refresh();
}

void ControllerRow::clearClicked()
{
    // A learn running on this row is ended before the binding is cleared.
    if (isBeingLearned())
        map.cancelLearn();
    map.clearBinding (slot);
    changedMap();
    refresh();
}

void ControllerRow::encoderChanged()
{
    auto binding = map.binding (slot);
    // getSelectedItemIndex returns -1 when nothing is selected. jlimit turns that into 0, which is
    // Absolute.
    binding.mode = juce::jlimit (0, lastEncoderFormat, encoderMenu.getSelectedItemIndex());
    // The source is unchanged, so the binding stays valid; an unassigned slot keeps its default.
    (void) map.setBinding (slot, binding);
    changedMap();
    refresh();
}

void ControllerRow::pickupClicked()
{
    auto binding = map.binding (slot);
    // The button has already toggled itself, so no refresh follows.
    binding.pickup = pickupButton.getToggleState();
    (void) map.setBinding (slot, binding);
    changedMap();
}

void ControllerRow::refresh()
{
    const auto binding = map.binding (slot);
    const auto conflict = map.conflictText (slot);
    const auto source = map.sourceText (slot);
    const bool learning = isBeingLearned();

    // A conflict adds "  !" to the label, puts its explanation in the tooltip and turns the text
    // to the accent colour.
    sourceLabel.setText (conflict.isEmpty() ? source : source + "  !", juce::dontSendNotification);
    sourceLabel.setTooltip (conflict.isEmpty() ? source : source + "\n" + conflict);
    sourceLabel.setColour (juce::Label::textColourId, conflict.isEmpty() ? theme.mutedText : theme.accent);

    learnButton.setButtonText (learning ? "Waiting" : "Learn");
    learnButton.setToggleState (learning, juce::dontSendNotification);

    // Clear stays enabled during a learn even with no source, so it can end the learn.
    const bool clearable = binding.usesSource() || learning;
    clearButton.setEnabled (clearable);
    clearButton.setAlpha (clearable ? 1.0f : dimmedClearAlpha);

    if (isKnobRow())
    {
        // Pickup only applies to absolute knobs, mode 0. In any relative format it is disabled and
        // dimmed, but its stored value is kept.
        const bool absolute = binding.mode == 0;
        encoderMenu.setSelectedItemIndex (binding.mode, juce::dontSendNotification);
        pickupButton.setToggleState (binding.pickup, juce::dontSendNotification);
        pickupButton.setEnabled (absolute);
        pickupButton.setAlpha (absolute ? 1.0f : dimmedPickupAlpha);
    }
    repaint();
}

void ControllerRow::paint (juce::Graphics& g)
{
    // The row being learned gets a faint accent fill instead of the usual surface fill.
    g.setColour (isBeingLearned() ? theme.accent.withAlpha (0.09f) : theme.surface.withAlpha (0.6f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    g.setColour (theme.text);
    g.setFont (font (11.5f, true));
    g.drawText (name, 7, 0, isKnobRow() ? knobNameWidth : actionNameWidth, getHeight(),
                juce::Justification::centredLeft, true);
}

void ControllerRow::resized()
{
    const int h = getHeight();
    place (sourceLabel, isKnobRow() ? knobSourceColumn : actionSourceColumn, h);
    place (learnButton, learnColumn, h);
    place (clearButton, clearColumn, h);
    if (isKnobRow())
    {
        place (encoderMenu, encoderColumn, h);
        place (pickupButton, pickupColumn, h);
    }
}
} // namespace instruments::ui
