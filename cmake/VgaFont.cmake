# The VGA text font, compiled into the program: a PSF console font of 8 x 16
# glyphs in code page 437 order turned into a C++ table at build time, so
# that no font file is needed at run time. Works in cross builds too (the
# generator is a Python script, not a program of the target).
set(QMX_FONT_PSF /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH
    "PSF font of 8 x 16 glyphs in code page 437 order, compiled into the program")
if(NOT EXISTS "${QMX_FONT_PSF}")
  message(FATAL_ERROR "The VGA font ${QMX_FONT_PSF} is missing. It comes with the Debian package "
                      "console-data (apt-get install console-data); or name another PSF font of 8 x 16 "
                      "glyphs in code page 437 order with -DQMX_FONT_PSF=FILE.")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
get_filename_component(QMX_FONT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../src/pc/display/font_table.py ABSOLUTE)

# Adds the font table to a target's sources.
function(qmx_add_vga_font target)
  set(table ${CMAKE_BINARY_DIR}/generated/vga_font.cpp)
  add_custom_command(OUTPUT ${table}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
                     COMMAND ${Python3_EXECUTABLE} ${QMX_FONT_SCRIPT} ${QMX_FONT_PSF} ${table}
                     DEPENDS ${QMX_FONT_SCRIPT} ${QMX_FONT_PSF}
                     COMMENT "Compiling the VGA font from ${QMX_FONT_PSF}")
  target_sources(${target} PRIVATE ${table})
endfunction()
