# The window's lettering is compiled into the plug-in, so that Linux and Windows draw the same
# letters: Liberation Sans (Debian's fonts-liberation2), which keeps Helvetica's widths, for every
# text, and Charis SIL (fonts-sil-charis), a sturdy, open transitional serif like Georgia, for the
# title. Both are under the SIL Open Font License; scripts/packages.sh installs them.
set(STARLYRE_FONT_FILES
    /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf
    /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf
    /usr/share/fonts/truetype/charis/CharisSIL-Regular.ttf)
foreach(font_file IN LISTS STARLYRE_FONT_FILES)
    if(NOT EXISTS "${font_file}")
        message(FATAL_ERROR "${font_file} is missing: install the font packages scripts/packages.sh lists")
    endif()
endforeach()

juce_add_binary_data(starlyre_fonts
    HEADER_NAME StarlyreFonts.h
    NAMESPACE StarlyreFonts
    SOURCES ${STARLYRE_FONT_FILES})
