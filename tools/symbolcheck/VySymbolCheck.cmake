# The symbol check: no two of the project's libraries (nor two objects of one library) define the
# same external symbol. A static library offers its objects one at a time, so the linker takes
# whichever definition it meets first and never says that the other was dropped.
#
#   cmake -DVY_NM=<nm> -DVY_LIBRARIES=<file with one library path a line> -P VySymbolCheck.cmake
#
# Only strong definitions count (code, data, read-only data, bss); weak and unique symbols (inline
# functions, templates, static locals of inline functions) may be defined many times.

if(NOT VY_NM OR NOT VY_LIBRARIES)
  message(FATAL_ERROR "VY_NM and VY_LIBRARIES must be set")
endif()
file(STRINGS ${VY_LIBRARIES} libraries)

set(entries)
foreach(library ${libraries})
  if(NOT EXISTS ${library})
    continue()  # a library this build does not make
  endif()
  execute_process(COMMAND ${VY_NM} --defined-only --extern-only --portability ${library}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE failed ERROR_QUIET)
  if(failed)
    message(FATAL_ERROR "${VY_NM} cannot read ${library}")
  endif()
  get_filename_component(name ${library} NAME)
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(object "")
  foreach(line ${lines})
    if(line MATCHES "^[^ ]+\\[(.+)\\]:$")
      set(object ${CMAKE_MATCH_1})
    elseif(line MATCHES "^([^ ]+) [TDBRG] ")
      list(APPEND entries "${CMAKE_MATCH_1} ${name}(${object})")
    endif()
  endforeach()
endforeach()

list(SORT entries)
set(previous_symbol "")
set(previous_place "")
set(duplicates "")
foreach(entry ${entries})
  string(FIND "${entry}" " " blank REVERSE)
  string(SUBSTRING "${entry}" 0 ${blank} symbol)
  math(EXPR start "${blank} + 1")
  string(SUBSTRING "${entry}" ${start} -1 place)
  if(symbol STREQUAL previous_symbol)
    string(APPEND duplicates "  ${symbol}: ${previous_place} and ${place}\n")
  endif()
  set(previous_symbol "${symbol}")
  set(previous_place "${place}")
endforeach()
if(duplicates)
  message(FATAL_ERROR "External symbols defined more than once:\n${duplicates}")
endif()
list(LENGTH entries count)
message(STATUS "${count} external definitions, none twice")
