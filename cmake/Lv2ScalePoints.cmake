# Run after the framework's helper writes the LV2 bundle's dsp.ttl (cmake -DTTL=... -P this file).
#
# The framework in use declares a choice parameter's range in plain values (0..11 for twelve
# items) but writes each named value normalised (0, 0.0909, ... 1). LV2 hosts read rdf:value as
# a value of the declared range and send it as it stands, so every name but the first and last
# would select the wrong item. Each scale point is rewritten to its item's plain value, the
# minimum plus its position; labels stay. Booleans (0..1, two points) come out as they were.
# A parameter with scale points that are not one per whole step of its range stops the build,
# since its plain values would then not be known here.
if(NOT TTL OR NOT EXISTS "${TTL}")
    message(FATAL_ERROR "Lv2ScalePoints: no generated metadata at '${TTL}'")
endif()

file(READ "${TTL}" text)
# Turtle is full of ';' and brackets, which CMake lists split on or group by: hold them aside
# while working line by line.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "[" "@OPEN@" text "${text}")
string(REPLACE "]" "@CLOSE@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(output "")
set(parameter "")
set(minimum "")
set(maximum "")
set(points 0)
set(rewritten 0)

function(check_parameter_points)
    if(points EQUAL 0)
        return()
    endif()
    if(NOT minimum MATCHES "^-?[0-9]+$" OR NOT maximum MATCHES "^-?[0-9]+$")
        message(FATAL_ERROR "Lv2ScalePoints: ${parameter} has scale points but a range "
                            "'${minimum}'..'${maximum}' that is not whole numbers")
    endif()
    math(EXPR steps "${maximum} - ${minimum} + 1")
    if(NOT steps EQUAL points)
        message(FATAL_ERROR "Lv2ScalePoints: ${parameter} has ${points} scale points for ${steps} values")
    endif()
endfunction()

foreach(line IN LISTS lines)
    if(line MATCHES "^plug:([^ \t]+)")
        check_parameter_points()
        set(parameter "${CMAKE_MATCH_1}")
        set(minimum "")
        set(maximum "")
        set(points 0)
    elseif(line MATCHES "^[ \t]+lv2:minimum[ \t]+([^ \t]+)")
        set(minimum "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[ \t]+lv2:maximum[ \t]+([^ \t]+)")
        set(maximum "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([ \t]+rdf:value[ \t]+)[^ \t]+(.*)$")
        set(before "${CMAKE_MATCH_1}")
        set(after "${CMAKE_MATCH_2}")
        if(NOT minimum MATCHES "^-?[0-9]+$")
            message(FATAL_ERROR "Lv2ScalePoints: ${parameter} has a scale point before a whole-number minimum")
        endif()
        math(EXPR value "${minimum} + ${points}")
        set(line "${before}${value}${after}")
        math(EXPR points "${points} + 1")
        math(EXPR rewritten "${rewritten} + 1")
    endif()
    string(APPEND output "${line}\n")
endforeach()
check_parameter_points()

if(rewritten EQUAL 0)
    message(FATAL_ERROR "Lv2ScalePoints: no scale points in ${TTL}; the choice parameters would have no names")
endif()

# The list join added one line break per line; the file's own last one is already among them.
string(REGEX REPLACE "\n$" "" output "${output}")
string(REPLACE "@SEMICOLON@" ";" output "${output}")
string(REPLACE "@OPEN@" "[" output "${output}")
string(REPLACE "@CLOSE@" "]" output "${output}")
file(WRITE "${TTL}" "${output}")
