/*
 * Hosts one LV2 plug-in through lilv for tests. `load` reads a bundle into a Description without
 * instantiating the plug-in, and `start` instantiates it with URID map/unmap, options and
 * bounded-block features, connects its ports and activates it. Each `run` forges an input atom
 * sequence: first a time:Position object, then the queued patch:Set and MIDI events. It then runs
 * the instance and collects the MIDI the plug-in wrote. `Plugin::State` owns the lilv world, the
 * instance, the URID table, the control values and two atom buffers whose addresses are handed to
 * the plug-in. `run` needs a successful `start`, and `setEnabled` returns false until `start` has
 * found an enabled port.
 */
#include "Lv2Plugin.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <map>

namespace lv2_host
{
namespace
{
    // Each atom port buffer holds 64 KiB, stored as 8192 uint64 words so that its start is 8-byte
    // aligned, as atoms expect.
    constexpr std::size_t atomBufferBytes = 1 << 16;
    const char* const rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
    const char* const rdfType = "http://www.w3.org/1999/02/22-rdf-syntax-ns#type";
    const char* const rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

    /** A lilv node that frees itself. */
    struct Node
    {
        // Takes ownership of the node; copying is deleted so the node is freed exactly once.
        explicit Node (LilvNode* n) : node (n) {}
        ~Node() { lilv_node_free (node); }
        Node (const Node&) = delete;
        Node& operator= (const Node&) = delete;
        LilvNode* node;
    };

    // Returns 0 when the subject has no value for the predicate, so a missing minimum, maximum,
    // default or scale value reads as 0.
    float floatOf (LilvWorld* world, const LilvNode* subject, const char* predicate)
    {
        Node key (lilv_new_uri (world, predicate));
        Node value (lilv_world_get (world, subject, key.node, nullptr));
        return value.node != nullptr ? lilv_node_as_float (value.node) : 0.0f;
    }

    /** A parameter's named values, read as a host reads them to offer a menu. */
    std::vector<Description::ScalePoint> scalePointsOf (LilvWorld* world, const LilvNode* parameter)
    {
        Node scalePoint (lilv_new_uri (world, LV2_CORE__scalePoint));
        Node label (lilv_new_uri (world, rdfsLabel));
        std::vector<Description::ScalePoint> points;
        // Every scalePoint of the parameter is collected; a point without an rdfs:label gets an
        // empty label.
        LilvNodes* found = lilv_world_find_nodes (world, parameter, scalePoint.node, nullptr);
        LILV_FOREACH (nodes, i, found)
        {
            const auto* point = lilv_nodes_get (found, i);
            Node text (lilv_world_get (world, point, label.node, nullptr));
            points.push_back ({ text.node != nullptr ? lilv_node_as_string (text.node) : "",
                                floatOf (world, point, rdfValue) });
        }
        lilv_nodes_free (found);
        // Orders the points by value, e.g. values 2, 0, 1 become 0, 1, 2; std::sort is not stable,
        // so points with equal values keep no particular order.
        std::sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.value < b.value; });
        return points;
    }

    /** What the state interface's store callback keeps: the one string property the plug-in saves. */
    struct StoredString
    {
        LV2_URID stringType;
        std::string text;
    };

    // Ignores the key and flags and keeps only values whose type is the string URID, so when
    // several strings are stored the last one wins. A size of 0 is skipped, which keeps `size - 1`
    // from wrapping around.
    LV2_State_Status storeString (LV2_State_Handle handle, std::uint32_t, const void* value, std::size_t size,
                                  std::uint32_t type, std::uint32_t)
    {
        auto& stored = *static_cast<StoredString*> (handle);
        if (type == stored.stringType && size > 0)
            stored.text.assign (static_cast<const char*> (value), size - 1); // the size counts the terminator
        return LV2_STATE_SUCCESS;
    }

    struct QueuedEvent
    {
        int frame; // events of one frame keep the order they came in
        std::vector<std::uint8_t> midi;
        // An empty parameter marks a MIDI event in `midi`; a non-empty one marks a patch:Set that
        // sends `value`.
        std::string parameter;
        float value = 0.0f;
    };
} // namespace

struct Plugin::State
{
    LilvWorld* world = lilv_world_new();
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    std::string uri;
    Description description;

    // URIDs, as a host hands them out.
    std::map<std::string, LV2_URID> urids;
    std::vector<std::string> uris;
    // The map and unmap handles point at this State, so its address must not change; Plugin keeps
    // it behind a unique_ptr for that reason.
    LV2_URID_Map map { this, &State::mapUri };
    LV2_URID_Unmap unmap { this, &State::unmapUri };

    std::int32_t largestBlock = 0;
    // The option entries built in `start` point at these two fields, so the plug-in reads its
    // block bounds from here.
    std::int32_t smallestBlock = 1;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature { LV2_URID__map, &map };
    LV2_Feature unmapFeature { LV2_URID__unmap, &unmap };
    // The options data is filled in by `start`; the bounded-block feature carries no data.
    LV2_Feature optionsFeature { LV2_OPTIONS__options, nullptr };
    LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    // Ports.
    std::vector<std::uint32_t> audioOutputPorts;
    // When a plug-in has several atom ports, the last input and the last output found are the ones
    // used.
    std::uint32_t inputPort = 0, outputPort = 0;
    // -1 means the plug-in has no port designated lv2:enabled.
    int enabledPort = -1;
    std::vector<std::pair<std::uint32_t, float>> controlInputs;
    // Holds one value per port index, and control ports are connected to its elements. It is sized
    // before any connection and never resized afterwards, so those pointers stay valid.
    std::vector<float> controlValues;
    std::vector<std::uint64_t> inputAtoms = std::vector<std::uint64_t> (atomBufferBytes / 8);
    std::vector<std::uint64_t> outputAtoms = std::vector<std::uint64_t> (atomBufferBytes / 8);

    Transport transport;
    std::vector<Plugin::SentMidi> sent;
    std::vector<QueuedEvent> queued;

    // Deactivates before freeing, in the same order as `stop`, and frees the world only after the
    // instance.
    ~State()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
        lilv_world_free (world);
    }

    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<State*> (handle);
        // IDs start at 1: the first new URI gets 1 and is kept at uris[0]. Mapping it again
        // returns 1 without adding anything, so `unmapUri` can index with id - 1.
        const auto [entry, added] = self.urids.emplace (uri, (LV2_URID) self.uris.size() + 1);
        if (added)
            self.uris.push_back (uri);
        return entry->second;
    }

    static const char* unmapUri (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    {
        auto& self = *static_cast<State*> (handle);
        // Returns null for 0 or for any id never handed out.
        return urid >= 1 && urid <= self.uris.size() ? self.uris[urid - 1].c_str() : nullptr;
    }

    LV2_URID urid (const char* uri) { return mapUri (this, uri); }

    void describe()
    {
        Node name (lilv_plugin_get_name (plugin));
        description.name = lilv_node_as_string (name.node);
        // Asked of the bundle's own data: the class hierarchy lives in lv2core's bundle, not loaded here.
        Node type (lilv_new_uri (world, rdfType));
        Node instrument (lilv_new_uri (world, LV2_CORE__InstrumentPlugin));
        description.isInstrument = lilv_world_ask (world, lilv_plugin_get_uri (plugin), type.node, instrument.node);

        Node audio (lilv_new_uri (world, LV2_CORE__AudioPort));
        Node input (lilv_new_uri (world, LV2_CORE__InputPort));
        Node atom (lilv_new_uri (world, LV2_ATOM__AtomPort));
        Node midiEvent (lilv_new_uri (world, LV2_MIDI__MidiEvent));
        // Counts audio ports by direction; an atom port that supports MIDI events sets takesMidi
        // or sendsMidi for its direction.
        for (std::uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, input.node);
            if (lilv_port_is_a (plugin, port, audio.node))
                (isInput ? description.audioInputs : description.audioOutputs) += 1;
            if (lilv_port_is_a (plugin, port, atom.node) && lilv_port_supports_event (plugin, port, midiEvent.node))
                (isInput ? description.takesMidi : description.sendsMidi) = true;
        }

        Node subject (lilv_new_uri (world, uri.c_str()));
        Node writable (lilv_new_uri (world, LV2_PATCH__writable));
        // The parameters are the patch:writable properties declared on the plug-in's URI.
        LilvNodes* parameters = lilv_world_find_nodes (world, subject.node, writable.node, nullptr);
        LILV_FOREACH (nodes, i, parameters)
        {
            const auto* parameter = lilv_nodes_get (parameters, i);
            const std::string parameterUri = lilv_node_as_uri (parameter);
            // The id drops the plug-in URI and one separator character: for a parameter URI of U +
            // ":gain" the id is "gain". `writeInput` rebuilds U + ":" + id, so ids round-trip.
            description.parameters.push_back ({ parameterUri.substr (uri.size() + 1),
                                                floatOf (world, parameter, LV2_CORE__minimum),
                                                floatOf (world, parameter, LV2_CORE__maximum),
                                                floatOf (world, parameter, LV2_CORE__default),
                                                scalePointsOf (world, parameter) });
        }
        lilv_nodes_free (parameters);

        Node presetClass (lilv_new_uri (world, LV2_PRESETS__Preset));
        Node label (lilv_new_uri (world, rdfsLabel));
        // Presets are the plug-in's related resources of class pset:Preset; a preset without a
        // label is listed as an empty string, and the list is sorted.
        LilvNodes* presets = lilv_plugin_get_related (plugin, presetClass.node);
        LILV_FOREACH (nodes, i, presets)
        {
            Node presetLabel (lilv_world_get (world, lilv_nodes_get (presets, i), label.node, nullptr));
            description.presets.push_back (presetLabel.node != nullptr ? lilv_node_as_string (presetLabel.node) : "");
        }
        lilv_nodes_free (presets);
        std::sort (description.presets.begin(), description.presets.end());
    }

    void connectPorts()
    {
        Node audio (lilv_new_uri (world, LV2_CORE__AudioPort));
        Node atom (lilv_new_uri (world, LV2_ATOM__AtomPort));
        Node control (lilv_new_uri (world, LV2_CORE__ControlPort));
        Node input (lilv_new_uri (world, LV2_CORE__InputPort));
        Node freeWheeling (lilv_new_uri (world, LV2_CORE__freeWheeling));

        const auto ports = lilv_plugin_get_num_ports (plugin);
        // Resets every control value to 0 on each start before the defaults are read, so a restart
        // does not carry values over.
        controlValues.assign (ports, 0.0f);
        audioOutputPorts.clear();

        for (std::uint32_t i = 0; i < ports; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, input.node);

            // Records the audio output ports so that `run` can connect the caller's buffers to
            // them in order on every block.
            if (lilv_port_is_a (plugin, port, audio.node) && ! isInput)
                audioOutputPorts.push_back (i);
            else if (lilv_port_is_a (plugin, port, atom.node))
                (isInput ? inputPort : outputPort) = i;
            else if (lilv_port_is_a (plugin, port, control.node))
            {
                LilvNode* defaultValue = nullptr;
                // Asks only for the default; the minimum and maximum pointers are null.
                lilv_port_get_range (plugin, port, &defaultValue, nullptr, nullptr);
                controlValues[i] = defaultValue != nullptr ? lilv_node_as_float (defaultValue) : 0.0f;
                lilv_node_free (defaultValue);
                lilv_instance_connect_port (instance, i, &controlValues[i]);
            }
        }

        // An offline render runs free of real time, as a host's export does.
        if (const auto* port = lilv_plugin_get_port_by_designation (plugin, input.node, freeWheeling.node))
            controlValues[lilv_port_get_index (plugin, port)] = 1.0f;
        // Cleared on every start and set only when an input port carries this designation, which
        // `setEnabled` checks.
        Node enabled (lilv_new_uri (world, LV2_CORE_PREFIX "enabled"));
        enabledPort = -1;
        if (const auto* port = lilv_plugin_get_port_by_designation (plugin, input.node, enabled.node))
            enabledPort = (int) lilv_port_get_index (plugin, port);

        // The atom ports point at the fixed buffers, which are filled before each run.
        lilv_instance_connect_port (instance, inputPort, inputAtoms.data());
        lilv_instance_connect_port (instance, outputPort, outputAtoms.data());
    }

    void writeInput()
    {
        LV2_Atom_Forge forge;
        lv2_atom_forge_init (&forge, &map);
        lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (inputAtoms.data()), atomBufferBytes);

        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&forge, &sequence, 0);

        // The play head, as a sequencer reports it at the start of every block.
        LV2_Atom_Forge_Frame position;
        lv2_atom_forge_frame_time (&forge, 0);
        // Written at frame 0 of every block, with speed 1 while playing and 0 otherwise.
        lv2_atom_forge_object (&forge, &position, 0, urid (LV2_TIME__Position));
        lv2_atom_forge_key (&forge, urid (LV2_TIME__frame));
        lv2_atom_forge_long (&forge, transport.frame);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__speed));
        lv2_atom_forge_float (&forge, transport.playing ? 1.0f : 0.0f);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__bar));
        lv2_atom_forge_long (&forge, transport.bar);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__beat));
        lv2_atom_forge_double (&forge, transport.beat);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__beatUnit));
        lv2_atom_forge_int (&forge, transport.beatUnit);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (&forge, (float) transport.beatsPerBar);
        lv2_atom_forge_key (&forge, urid (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (&forge, (float) transport.bpm);
        lv2_atom_forge_pop (&forge, &position);

        // The stable sort puts events in frame order while keeping the queue order within a frame.
        // For example, a MIDI event at frame 10 queued before a parameter change (frame 0) is
        // still sent after it.
        std::stable_sort (queued.begin(), queued.end(),
                          [] (const QueuedEvent& a, const QueuedEvent& b) { return a.frame < b.frame; });
        for (const auto& event : queued)
        {
            lv2_atom_forge_frame_time (&forge, event.frame);
            if (! event.parameter.empty())
            {
                LV2_Atom_Forge_Frame set;
                lv2_atom_forge_object (&forge, &set, 0, urid (LV2_PATCH__Set));
                lv2_atom_forge_key (&forge, urid (LV2_PATCH__property));
                // The property URI is built from the plug-in URI and the id and mapped on the
                // spot, so an id gets a URID when it is first sent.
                lv2_atom_forge_urid (&forge, urid ((uri + ":" + event.parameter).c_str()));
                lv2_atom_forge_key (&forge, urid (LV2_PATCH__value));
                lv2_atom_forge_float (&forge, event.value);
                lv2_atom_forge_pop (&forge, &set);
            }
            else
            {
                lv2_atom_forge_atom (&forge, (std::uint32_t) event.midi.size(), urid (LV2_MIDI__MidiEvent));
                lv2_atom_forge_write (&forge, event.midi.data(), (std::uint32_t) event.midi.size());
            }
        }
        lv2_atom_forge_pop (&forge, &sequence);
        // Emptying the queue means each event is sent in one run only.
        queued.clear();

        // The output sequence starts as an empty chunk of the buffer's capacity.
        auto* out = reinterpret_cast<LV2_Atom*> (outputAtoms.data());
        // The plug-in overwrites this header with its own sequence, so the chunk type and the
        // capacity must be set again before every run.
        out->type = urid (LV2_ATOM__Chunk);
        out->size = (std::uint32_t) (atomBufferBytes - sizeof (LV2_Atom));
    }
};

Plugin::Plugin (std::unique_ptr<State> s) : state (std::move (s)) {}
Plugin::~Plugin() = default;

std::unique_ptr<Plugin> Plugin::load (const std::string& bundleFolder, const std::string& uri, std::string& error)
{
    auto state = std::make_unique<State>();
    state->uri = uri;

    // The bundle's file URI is made to end with '/'.
    const auto folder = bundleFolder.back() == '/' ? bundleFolder : bundleFolder + "/";
    Node bundle (lilv_new_file_uri (state->world, nullptr, folder.c_str()));
    lilv_world_load_bundle (state->world, bundle.node);

    Node pluginUri (lilv_new_uri (state->world, uri.c_str()));
    state->plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (state->world), pluginUri.node);
    // The lookup returns null when the loaded data has no plug-in with this URI, and then the
    // error names both the URI and the folder.
    if (state->plugin == nullptr)
    {
        error = "no plug-in " + uri + " in " + folder;
        return nullptr;
    }

    state->describe();
    return std::unique_ptr<Plugin> (new Plugin (std::move (state)));
}

const Description& Plugin::description() const { return state->description; }

bool Plugin::start (double sampleRate, int largestBlock)
{
    // A restart first frees any running instance.
    stop();
    auto& s = *state;
    s.largestBlock = largestBlock;
    // The options list ends with an all-zero entry; its value pointers refer to State fields that
    // live as long as the instance.
    s.options = { { LV2_OPTIONS_INSTANCE, 0, s.urid (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
                    s.urid (LV2_ATOM__Int), &s.largestBlock },
                  { LV2_OPTIONS_INSTANCE, 0, s.urid (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t),
                    s.urid (LV2_ATOM__Int), &s.smallestBlock },
                  { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    s.optionsFeature.data = s.options.data();

    // The feature list ends with nullptr.
    const LV2_Feature* features[] { &s.mapFeature, &s.unmapFeature, &s.optionsFeature, &s.boundedFeature, nullptr };
    s.instance = lilv_plugin_instantiate (s.plugin, sampleRate, features);
    if (s.instance == nullptr)
        return false;

    // Ports are connected before activation, and the control values hold their defaults when the
    // plug-in activates.
    s.connectPorts();
    lilv_instance_activate (s.instance);
    return true;
}

void Plugin::stop()
{
    // Does nothing when there is no instance, so it can be called repeatedly and from `start`.
    if (state->instance == nullptr)
        return;
    lilv_instance_deactivate (state->instance);
    lilv_instance_free (state->instance);
    state->instance = nullptr;
}

void Plugin::setTransport (const Transport& transport) { state->transport = transport; }

void Plugin::setParameter (const std::string& id, float plainValue)
{
    // Queued at frame 0 and sent as a patch:Set on the next run; the id is not checked against the
    // description.
    state->queued.push_back ({ 0, {}, id, plainValue });
}

bool Plugin::setEnabled (bool enabled)
{
    if (state->enabledPort < 0)
        return false;
    // Writes straight into the connected control value, so the change takes effect on the next run
    // rather than going through the queue.
    state->controlValues[(std::size_t) state->enabledPort] = enabled ? 1.0f : 0.0f;
    return true;
}

void Plugin::addMidi (int frame, const std::uint8_t* bytes, int size)
{
    // Copies the bytes, so the caller's buffer may be reused at once; the frame is not checked
    // against the next block's length.
    state->queued.push_back ({ frame, std::vector<std::uint8_t> (bytes, bytes + size), {}, 0.0f });
}

void Plugin::run (int frames, float* const* outputs)
{
    auto& s = *state;
    // `outputs` needs one channel pointer per audio output port; they are reconnected on every
    // block because the caller's buffers may change.
    for (std::size_t channel = 0; channel < s.audioOutputPorts.size(); ++channel)
        lilv_instance_connect_port (s.instance, s.audioOutputPorts[channel], outputs[channel]);

    s.writeInput();
    lilv_instance_run (s.instance, (std::uint32_t) frames);

    // Cleared before the check below, so a run that writes no sequence leaves no MIDI from the
    // previous block.
    s.sent.clear();
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (s.outputAtoms.data());
    // If the plug-in left the output as something other than a Sequence, for instance the Chunk
    // written by `writeInput`, no MIDI is reported.
    if (sequence->atom.type != s.urid (LV2_ATOM__Sequence))
        return;
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        // Only MIDI events are kept; patch messages and other atoms are skipped.
        if (event->body.type != s.urid (LV2_MIDI__MidiEvent))
            continue;
        const auto* bytes = static_cast<const std::uint8_t*> (LV2_ATOM_BODY_CONST (&event->body));
        s.sent.push_back ({ (int) event->time.frames, std::vector<std::uint8_t> (bytes, bytes + event->body.size) });
    }
}

const std::vector<Plugin::SentMidi>& Plugin::sentMidi() const { return state->sent; }

std::string Plugin::savedState()
{
    auto& s = *state;
    // Returns empty without an instance, or when the plug-in offers no state interface or no save
    // function.
    const auto* interface = s.instance != nullptr ? static_cast<const LV2_State_Interface*> (
                                lilv_instance_get_extension_data (s.instance, LV2_STATE__interface))
                                                  : nullptr;
    if (interface == nullptr || interface->save == nullptr)
        return {};

    StoredString stored { s.urid (LV2_ATOM__String), {} };
    const LV2_Feature* features[] { &s.mapFeature, &s.unmapFeature, nullptr };
    // Save runs with only map and unmap as features and with flags allowing plain-data, portable
    // values; whatever `storeString` keeps becomes the result.
    interface->save (lilv_instance_get_handle (s.instance), storeString, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                     features);
    return stored.text;
}
} // namespace lv2_host
