# Bitmap fonts made at build time by vy_fontgen.
#
#   include(${CMAKE_SOURCE_DIR}/tools/fontgen/VyFont.cmake)
#   vy_add_font(<target> OUTPUT <prefix> SIZE <pixels>
#               [FONT <file.ttf>] [RANGES <a-b> <c> ...] [CHARS <utf-8 file> ...] [PAGE_SIZE <pixels>])
#
# Adds the target <target> (built with ALL) that writes <prefix>.ktext and <prefix>_0.png,
# <prefix>_1.png, ... The font defaults to DejaVu Sans from Debian's fonts-dejavu-core; ranges
# are code points (decimal or 0x-hex); without RANGES and CHARS the font holds 32-126. Glyph 0 of
# every generated font is the replacement glyph drawn for characters the font lacks.
#
# By hand:  vy_fontgen --out data/texts/font_1 --size 24 --ranges 32-126,160-255 --chars texts.txt

function(vy_add_font target)
  cmake_parse_arguments(ARG "" "OUTPUT;SIZE;FONT;PAGE_SIZE" "RANGES;CHARS" ${ARGN})
  if(NOT ARG_OUTPUT OR NOT ARG_SIZE)
    message(FATAL_ERROR "vy_add_font(${target}): OUTPUT and SIZE are required")
  endif()
  if(NOT ARG_FONT)
    set(ARG_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  endif()
  set(args --out ${ARG_OUTPUT} --font ${ARG_FONT} --size ${ARG_SIZE})
  if(ARG_PAGE_SIZE)
    list(APPEND args --page-size ${ARG_PAGE_SIZE})
  endif()
  if(ARG_RANGES)
    list(JOIN ARG_RANGES "," ranges)
    list(APPEND args --ranges ${ranges})
  endif()
  foreach(chars ${ARG_CHARS})
    list(APPEND args --chars ${chars})
  endforeach()
  get_filename_component(folder ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}.ktext ${ARG_OUTPUT}_0.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND vy_fontgen ${args}
    DEPENDS vy_fontgen ${ARG_FONT} ${ARG_CHARS}
    COMMENT "Making bitmap font ${ARG_OUTPUT}.ktext"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_OUTPUT}.ktext ${ARG_OUTPUT}_0.png)
endfunction()

# The test font of tests/support/TestFont.h (DejaVu Sans, 16 pixels, 32-126) for a test program:
# made once, in the build folder's tests/fonts, and named to the program by VY_TEST_FONT_DIR.
#
#   vy_test_font(<test target>)
function(vy_test_font target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(folder ${CMAKE_BINARY_DIR}/tests/fonts)
  if(NOT TARGET vy_test_font_sans16)
    vy_add_font(vy_test_font_sans16 OUTPUT ${folder}/sans16 SIZE 16 RANGES 32-126)
  endif()
  target_compile_definitions(${target} PRIVATE VY_TEST_FONT_DIR="${folder}")
  add_dependencies(${target} vy_test_font_sans16)
endfunction()
