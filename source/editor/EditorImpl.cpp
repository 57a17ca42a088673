// The window's widgets: construction, bindings, texts, layout, preset actions and the controller setup.
#include "editor/EditorImpl.h"

#include "editor/Palette.h"
#include "engine/Chords.h"
#include "processor/ControllerSlots.h"
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"

using namespace starlyre::ui;

namespace
{
/** Each knob drives the sound control of its slot (parameters::macroIds); the knob shows its
    name in capitals and the controller setup as written. */
struct KnobInfo
{
    // The knob shows this name in capitals; the controller setup shows it as written.
    const char* name;
    const char* tooltip;
};

// Entry k goes with parameters::macroIds[k], so the order here is binding. Listing more entries
// than knobCount fails to compile.
constexpr std::array<KnobInfo, layout::knobCount> knobInfo { {
    { "Tone", "Brightness of the electronic tones." },
    { "Sustain", "How long each harp note rings." },
    { "Chord", "Level of the chord accompaniment." },
    { "Harp", "Level of the strummed harp notes." },
    { "Rhythm", "Level of the rhythm machine." },
    { "Bass", "Level of the bass accompaniment." },
    { "Space", "Amount of ambience." },
    { "Master", "Overall instrument level." },
} };

// The octave parameter is a number; only its menu has words.
const juce::StringArray octaveItems { "-1 octave", "Original", "+1 octave" };
} // namespace

// The callbacks given to keyboardPlay index chordButtons, which addChordButtons fills later in the
// body.
StarlyreEditor::Impl::Impl (StarlyreEditor& e, StarlyreProcessor& p)
    : editor (e),
      processor (p),
      voiceMenu (p.parameters, "voice", starlyre::parameters::wordsOf (starlyre::parameters::voiceNames), 0.0f),
      qualityMenu (p.parameters, "quality", starlyre::parameters::chordTypeMenuTexts(), 0.0f),
      rhythmMenu (p.parameters, "rhythm", starlyre::parameters::wordsOf (starlyre::parameters::rhythmNames), 0.0f),
      octaveMenu (p.parameters, "octave", octaveItems, -1.0f),
      rhythmSwitch (p.parameters, "rhythmOn", "RHYTHM ON"),
      autoBassSwitch (p.parameters, "autoBass", "AUTO BASS+CHORD"),
      holdSwitch (p.parameters, "hold", "HOLD"),
      autoStrumSwitch (p.parameters, "autoStrum", "AUTO STRUM"),
      syncSwitch (p.parameters, "sync", "HOST SYNC"),
      strumPlate (p),
      tooltips (&e, layout::tooltipDelayMs),
      keyboardPlay ({ [this] (ChordKey key, bool down)
                      { chordButtons[(size_t) layout::chordButtonIndex (key.type, key.position)]->setKeyHeld (down); },
                      [this] (bool up) { processor.requestSweep (up); },
                      [this] (int direction) { stepPreset (direction); } })
{
    strumPlate.setName ("Strum plate, thirteen notes over four octaves");
    strumPlate.setTooltip ("Choose a chord, then brush left or right across the brass strings. "
                           "You can learn a hardware strum control in Controller Setup.");
    strumPlate.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // From here on the look-and-feel governs every descendant, the controller setup included.
    editor.setLookAndFeel (&lookAndFeel);
    editor.addAndMakeVisible (canvas);
    // The canvas is given the design size, and layout() places every widget inside it in design
    // coordinates.
    canvas.setSize (layout::designWidth, layout::designHeight);
    canvas.onPaint = [this] (juce::Graphics& g) { paint (g); };

    // The order matters. Chord buttons and knobs must exist before setUpKeyboard (its key hints
    // reach every chord button) and before anything that walks readingOrder(), because both
    // dereference them.
    addWidgets();
    addChordButtons();
    addKnobs();
    setUpTempo();
    setTooltips();
    setUpPresets();
    setUpButtons();
    setUpKeyboard();
    setUpTitles();
    setUpFocusOrder();
    // The sliders made their value boxes before the look-and-feel was theirs; they make them anew
    // with its font and colours.
    editor.sendLookAndFeelChange();
    // Bounds are set once, after every widget exists.
    layout();
}

StarlyreEditor::Impl::~Impl()
{
    // Play keys still held are let go before any widget or the look-and-feel is torn down.
    keyboardPlay.releaseAll();

    // A call-out box deletes its panel only on a later message, perhaps after the host has
    // deleted the processor too: the panels let go of the controller map now.
    for (auto& panel : openPanels)
        if (panel != nullptr)
            panel->close();

    // Widgets must never draw with a look-and-feel that is already gone.
    editor.setLookAndFeel (nullptr);
}

void StarlyreEditor::Impl::addWidgets()
{
    // Widgets go onto the canvas, not straight onto the editor.
    for (auto* widget : std::initializer_list<juce::Component*> {
             &voiceMenu, &qualityMenu, &rhythmMenu, &octaveMenu, &rhythmSwitch, &autoBassSwitch, &holdSwitch,
             &autoStrumSwitch, &syncSwitch, &tempoSlider, &strumPlate, &presetBox, &previousButton, &nextButton,
             &allOffButton, &midiButton, &strumUpButton, &strumDownButton, &keyboardSwitch, &keyLayoutMenu })
        canvas.addAndMakeVisible (widget);
}

void StarlyreEditor::Impl::addChordButtons()
{
    for (int type = 0; type < chordButtonTypes; ++type)
    {
        for (int position = 0; position < layout::chordColumns; ++position)
        {
            // chordButtonIndex turns (row, column) into the array slot. Each column's root comes
            // from layout::rootOrder, not from the column number.
            auto& button = chordButtons[(size_t) layout::chordButtonIndex (type, position)];
            const int root = layout::rootOrder[(size_t) position];
            button = std::make_unique<ChordButton> (processor, root, type, starlyre::rootNames[root]);
            // The button owns this callback, so the raw pointer it captures lives exactly as long
            // as the callback does.
            button->onToggleHeld = [this, held = button.get()] { letGoOfToggles (held); };
            canvas.addAndMakeVisible (*button);
        }
    }
}

// One chord is held by toggling at a time, as one hand holds one button.
void StarlyreEditor::Impl::letGoOfToggles (const ChordButton* except)
{
    // This clears toggle-hold on every button except the one that just took it; it expects every
    // slot to be filled.
    for (auto& button : chordButtons)
        if (button.get() != except)
            button->setToggleHeld (false);
}

void StarlyreEditor::Impl::addKnobs()
{
    for (int k = 0; k < layout::knobCount; ++k)
    {
        const auto& info = knobInfo[(size_t) k];
        // k + 1 is passed to the knob along with the slot's parameter ID and capitalised name.
        knobs[(size_t) k] = std::make_unique<MacroKnob> (processor.parameters, starlyre::parameters::macroIds[(size_t) k],
                                                         juce::String (info.name).toUpperCase(), info.tooltip, k + 1);
        canvas.addAndMakeVisible (*knobs[(size_t) k]);
    }
}

void StarlyreEditor::Impl::setUpTempo()
{
    tempoSlider.setSliderStyle (juce::Slider::IncDecButtons);
    // The text box sits to the left at 61×32. The scroll wheel is off so that scrolling past the
    // box leaves the tempo alone.
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 61, 32);
    tempoSlider.setScrollWheelEnabled (false);
    tempoSlider.setTooltip ("Internal tempo in BPM. Switch Host Sync off to use this control.");
    tempoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.parameters, "tempo", tempoSlider);
    // Whole beats per minute; typed text still goes through the parameter's own conversion.
    tempoSlider.textFromValueFunction = [] (double bpm) { return juce::String (juce::roundToInt (bpm)); };
    // The attachment was made before the text function, so the text is refreshed to show whole
    // beats at once. Worked example: 120.4 shows as "120".
    tempoSlider.updateText();
}

void StarlyreEditor::Impl::setTooltips()
{
    syncSwitch.setTooltip ("Follow the host's tempo. Switch off to set an internal tempo.");
    holdSwitch.setTooltip ("Keep the chosen chord sounding when you release the button or key.");
    autoStrumSwitch.setTooltip ("Add a harp sweep whenever you choose a new chord.");
    autoBassSwitch.setTooltip ("Add rhythmic bass notes and chord stabs to the accompaniment.");
    rhythmSwitch.setTooltip ("Start or stop the rhythm machine.");
    rhythmMenu.setTooltip ("Choose a classic rhythm pattern.");
    voiceMenu.setTooltip ("Choose the electronic harp voice: Classic, Soft or Glass.");
    qualityMenu.setTooltip ("All seven chord types, including major seventh, minor seventh, diminished seventh and augmented.");
    octaveMenu.setTooltip ("Shift the strummed harp notes by one octave.");
}

void StarlyreEditor::Impl::setUpPresets()
{
    // The browser works on presetBox and the canvas given here, so both must already exist.
    presetBrowser = std::make_unique<PresetBrowser> (processor, presetBox, canvas);
    presetBox.setName ("Starlyre preset");
    presetBox.setTooltip ("Choose a complete sound and accompaniment setup.");
}

void StarlyreEditor::Impl::setUpButtons()
{
    previousButton.setTooltip ("Previous preset");
    nextButton.setTooltip ("Next preset");
    allOffButton.setTooltip ("Stop all notes and accompaniment.");
    strumUpButton.setTooltip ("Brush all thirteen harp notes from low to high.");
    strumDownButton.setTooltip ("Brush all thirteen harp notes from high to low.");
    midiButton.setTooltip ("Controller setup: learn pads, knobs and a strum control, or load a saved profile.");

    // The previous and next buttons step the same way as the keyboard's preset keys, through
    // stepPreset.
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (+1); };
    allOffButton.onClick = [this] { processor.requestAllOff(); };
    strumUpButton.onClick = [this] { processor.requestSweep (true); };
    strumDownButton.onClick = [this] { processor.requestSweep (false); };
    midiButton.onClick = [this] { openControllerPanel(); };
}

void StarlyreEditor::Impl::layout()
{
    // Each widget's fixed box comes from layout. Chord buttons and knobs are placed by the grid
    // loops below.
    const std::pair<juce::Component*, layout::Box> placements[] {
        { &presetBox, layout::presetBox },         { &previousButton, layout::previousButton },
        { &nextButton, layout::nextButton },       { &midiButton, layout::midiButton },
        { &allOffButton, layout::allOffButton },   { &strumPlate, layout::strumPlate },
        { &rhythmSwitch, layout::rhythmSwitch },   { &autoBassSwitch, layout::autoBassSwitch },
        { &rhythmMenu, layout::rhythmMenu },       { &tempoSlider, layout::tempoSlider },
        { &syncSwitch, layout::syncSwitch },       { &voiceMenu, layout::voiceMenu },
        { &qualityMenu, layout::qualityMenu },     { &octaveMenu, layout::octaveMenu },
        { &holdSwitch, layout::holdSwitch },       { &autoStrumSwitch, layout::autoStrumSwitch },
        { &strumUpButton, layout::strumUpButton }, { &strumDownButton, layout::strumDownButton },
        { &keyboardSwitch, layout::keyboardSwitch }, { &keyLayoutMenu, layout::keyLayoutMenu },
    };
    for (const auto& [widget, bounds] : placements)
        widget->setBounds (bounds);

    for (int type = 0; type < chordButtonTypes; ++type)
        for (int position = 0; position < layout::chordColumns; ++position)
            chordButtons[(size_t) layout::chordButtonIndex (type, position)]->setBounds (layout::chordButton (type, position));

    for (int k = 0; k < layout::knobCount; ++k)
        knobs[(size_t) k]->setBounds (layout::knob (k));
}

//==============================================================================
void StarlyreEditor::Impl::stepPreset (int direction) { presetBrowser->step (direction); }

// The preset box is brought up to date by polling the browser.
void StarlyreEditor::Impl::showCurrentPreset() { presetBrowser->poll(); }

void StarlyreEditor::Impl::openControllerPanel()
{
    // The setup draws its own rows in the window's colours, as the look-and-feel holds them.
    const auto colour = [this] (int id) { return lookAndFeel.findColour (id); };
    // Colours are read from the look-and-feel's table, so the setup shows whatever the constructor
    // put there.
    const instruments::ui::ControllerTheme theme { colour (ConsoleLookAndFeel::backgroundColourId),
                                                   colour (ConsoleLookAndFeel::surfaceColourId),
                                                   colour (ConsoleLookAndFeel::textColourId),
                                                   colour (ConsoleLookAndFeel::mutedTextColourId),
                                                   colour (ConsoleLookAndFeel::outlineColourId),
                                                   colour (ConsoleLookAndFeel::accentColourId) };
    auto panel = std::make_unique<instruments::ui::ControllerPanel> (
        processor.controllerMap, theme, starlyre::controllerSlots::actionNames(),
        starlyre::parameters::wordsOf (knobInfo, [] (const KnobInfo& info) { return info.name; }));

    // A SafePointer becomes null once its panel is deleted. Dropping those entries first keeps the
    // list from growing each time the setup is opened.
    openPanels.erase (std::remove (openPanels.begin(), openPanels.end(), nullptr), openPanels.end());
    // The raw pointer is kept before ownership moves to the call-out box.
    openPanels.emplace_back (panel.get());

    // Anchored on the button as it appears now, at the window's current scale.
    const auto anchor = editor.getLocalArea (&midiButton, midiButton.getLocalBounds());
    // The call-out box takes ownership of the panel and shows it later, from the message loop.
    juce::CallOutBox::launchAsynchronously (std::move (panel), anchor, &editor);
}
