#pragma once

#include "editor/BoundWidgets.h"
#include "editor/CachedLayer.h"
#include "editor/ChordButton.h"
#include "editor/ConsoleLookAndFeel.h"
#include "editor/EditorLayout.h"
#include "editor/KeyboardPlay.h"
#include "editor/MacroKnob.h"
#include "editor/PresetBrowser.h"
#include "editor/PluginEditor.h"
#include "editor/StrumPlate.h"
#include "instruments/ui/ControllerPanel.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

/** Every widget of the window and its display state. Members are built in this order and torn
    down in reverse; the look-and-feel comes first so it outlives every widget. */
class StarlyreEditor::Impl
{
public:
    Impl (StarlyreEditor& editor, StarlyreProcessor& processor);
    ~Impl();

    void layout();
    void update();
    void paint (juce::Graphics&);

    // The computer keyboard (the editor hands its key and focus callbacks here).
    bool keyPressed (const juce::KeyPress&);
    bool keyStateChanged();
    void focusChanged();
    /** Follows the switch's state (a restore, a test); the focus stays where it is. */
    void setPlayingFromKeyboard (bool on);
    /** A person switched it: the host hears the session changed, and the window takes the keys. */
    void choosePlayingFromKeyboard (bool on);

    /** The chord button an arrow key moves the focus to from this one; nothing at the grid's edge
        or for any other key. */
    starlyre::ui::ChordButton* chordButtonBeside (const juce::Component& from, const juce::KeyPress&) const;
    /** What Space does to a focused control that shows the focus ring: its accessibility press
        action, as Enter does. */
    static bool activate (juce::Component& focused);
    /** The focusable widgets in reading order: header, chords row by row, sound, rhythm, strum
        plate, bottom bar. */
    std::vector<juce::Component*> readingOrder();

    StarlyreEditor& editor;
    StarlyreProcessor& processor;
    starlyre::ui::ConsoleLookAndFeel lookAndFeel;
    starlyre::ui::Canvas canvas;
    starlyre::ui::ParameterMenu voiceMenu;
    starlyre::ui::ParameterMenu qualityMenu;
    starlyre::ui::ParameterMenu rhythmMenu;
    starlyre::ui::ParameterMenu octaveMenu;
    starlyre::ui::ParameterSwitch rhythmSwitch;
    starlyre::ui::ParameterSwitch autoBassSwitch;
    starlyre::ui::ParameterSwitch holdSwitch;
    starlyre::ui::ParameterSwitch autoStrumSwitch;
    starlyre::ui::ParameterSwitch syncSwitch;
    juce::Slider tempoSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> tempoAttachment;
    starlyre::ui::StrumPlate strumPlate;
    std::array<std::unique_ptr<starlyre::ui::ChordButton>, starlyre::ui::chordButtonTypes * starlyre::ui::layout::chordColumns> chordButtons;
    std::array<std::unique_ptr<starlyre::ui::MacroKnob>, starlyre::ui::layout::knobCount> knobs;
    starlyre::ui::PresetBox presetBox;
    juce::TextButton previousButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton allOffButton { "ALL OFF" };
    juce::TextButton midiButton { "MIDI" };
    juce::TextButton strumUpButton { "STRUM UP  >" };
    juce::TextButton strumDownButton { "<  STRUM DOWN" };
    juce::ToggleButton keyboardSwitch { "Play from keyboard" };
    juce::ComboBox keyLayoutMenu;
    juce::TooltipWindow tooltips;
    starlyre::ui::KeyboardPlay keyboardPlay;
    /** The preset box's lists, marker and actions; its questions show over the canvas. */
    std::unique_ptr<starlyre::ui::PresetBrowser> presetBrowser;
    int lastStep = -1;
    int shownKeyLayout = -1;
    std::pair<float, float> shownChord { -1.0f, -1.0f };
    std::optional<bool> shownHostSync;
    float stepPulse = 0.0f;
    /** Everything of the panel that no tick changes, the strum plate's wood included. */
    starlyre::ui::CachedLayer background { [this] (juce::Graphics& g) { paintBackground (g); } };
    /** Controller setups opened from the MIDI button; their call-out boxes own them. */
    std::vector<juce::Component::SafePointer<instruments::ui::ControllerPanel>> openPanels;

private:
    void addWidgets();
    void addChordButtons();
    void letGoOfToggles (const starlyre::ui::ChordButton* except);
    void addKnobs();
    void setUpTempo();
    void setTooltips();
    void setUpPresets();
    void setUpButtons();
    void stepPreset (int direction);
    void showCurrentPreset();
    void openControllerPanel();
    void paintBackground (juce::Graphics&) const;
    juce::Colour pulseLampColour() const;
    void pollRhythm();
    void pollTempo();
    void pollKeyboardMode();
    void setUpKeyboard();
    void setUpTitles();
    void setUpFocusOrder();
    void showKeyHints (bool show);
    void setUpKeyLayouts();
    void chooseKeyLayout (int choice);
    void followKeyLayout();
    bool enterReadingOrder (bool forwards);
};
