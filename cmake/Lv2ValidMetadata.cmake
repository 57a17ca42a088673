# Run after the framework's helper writes the LV2 bundle (cmake -DBUNDLE=... -P this file).
#
# The framework in use writes a few statements that the LV2 schemas reject, and a validator (and
# any host that checks) reports them as errors. Each mend keeps what hosts read:
# - a parameter carries lv2:portProperty, which belongs to ports: hosts read a parameter's label,
#   range, default, bounds and scale points, never its port properties, so the line goes;
# - the plug-in has doap:maintainer and doap:release, which belong to a doap:Project: it is typed
#   as one too (its plug-in class stays the first, the one hosts sort it by);
# - the factory presets' state names a program property that nothing defines: it is defined here,
#   with a label;
# - the window's metadata lists ui:noUserResize (a feature) as extension data and opts:interface
#   (extension data) as an optional feature: each is dropped from the list it does not belong to,
#   and stays in the one it does (the window's extension data still answers both).
# A statement that is not found stops the build, since the framework then writes something else.
if(NOT BUNDLE OR NOT EXISTS "${BUNDLE}/dsp.ttl" OR NOT EXISTS "${BUNDLE}/ui.ttl")
    message(FATAL_ERROR "Lv2ValidMetadata: no generated metadata in '${BUNDLE}'")
endif()

function(replace_or_fail file_var pattern replacement what)
    string(REGEX MATCH "${pattern}" found "${${file_var}}")
    if(found STREQUAL "")
        message(FATAL_ERROR "Lv2ValidMetadata: ${what} not found")
    endif()
    string(REGEX REPLACE "${pattern}" "${replacement}" result "${${file_var}}")
    set(${file_var} "${result}" PARENT_SCOPE)
endfunction()

file(READ "${BUNDLE}/dsp.ttl" dsp)
# Only a parameter's own properties sit one tab deep; a port's sit two deep inside its brackets.
replace_or_fail(dsp "\n\tlv2:portProperty lv2:enumeration[^\n]*" "" "a parameter's port properties")
replace_or_fail(dsp "\n\ta lv2:InstrumentPlugin ;" "\n\ta lv2:InstrumentPlugin , doap:Project ;"
                "the plug-in's class")
string(APPEND dsp "
plug:Program
\ta rdf:Property ;
\trdfs:label \"program\" ;
\trdfs:comment \"The factory preset a preset's state selects, counted from zero.\" ;
\trdfs:range xsd:int .
")
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

file(READ "${BUNDLE}/ui.ttl" ui)
replace_or_fail(ui "(\tlv2:extensionData\n[^;]*)\t\tui:noUserResize ,\n" "\\1"
                "the window's extension data")
replace_or_fail(ui "(\tlv2:optionalFeature\n[^;]*)\t\topts:interface ,\n" "\\1"
                "the window's optional features")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
