# Helpers shared by every module folder.
#
#   vy_module(<target> [DEPS <targets or libraries>...] [PKG <pkg-config modules>...]
#             [EXCLUDE <file names>...])
#       A static library from the *.cpp and *.c files of the calling folder (not its sub-folders),
#       less the EXCLUDE files (a program's main, built apart).
#       The repository root is the include root: #include "framework/system/KSystem.h".
#
#   vy_test(<target> [DEPS ...] [ENV <NAME=value>...] [SHARDS <n>])
#       A GoogleTest program from tests/<path of the calling folder>/*.cpp, run by ctest: one
#       ctest test per GoogleTest test, or with VY_TEST_PER_PROGRAM one per program; SHARDS splits
#       a long program's tests over n ctest runs of it there (GoogleTest's sharding), started first.
#       Tests run in the build folder with a headless video and audio driver (unless set);
#       ENV takes one NAME=value entry.

set(VY_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# CI compiles each target's files as one (CMAKE_UNITY_BUILD, batch size 0): GCC spends most of a
# file's time on the standard headers, which a unity file reads once. Two files of a target may then
# not define the same name at namespace scope, even in their anonymous namespaces; ctest's
# UnityCheck.Targets (tools/unitycheck) finds such names in every build. The files below are
# compiled on their own until their names are made unique (repository paths).
set(VY_UNITY_APART
    engine/content/element/ZSceneElementScripts.cpp
    engine/content/builtins/VyGameFlowBuiltins.cpp
    engine/content/builtins/VySoundBuiltins.cpp
    engine/gameplay/VySceneIho.cpp
    engine/gameplay/VySlideHandler.cpp
    platform/os/OsBell.cpp
    platform/os/OsClipboardImage.cpp
    tests/engine/content/SceneInputTest.cpp
    tests/engine/content/VySceneLoadTest.cpp
    tests/engine/gameplay/InteractionTest.cpp
    tests/framework/window/KWindowIconTest.cpp
    tests/platform/os/OsBellTest.cpp
    tests/platform/os/OsClipboardImageTest.cpp
    tools/makeart/TourArt.cpp)

function(vy_apply_common target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${VY_WARNINGS}>
    $<$<COMPILE_LANGUAGE:C>:-Wall>)
  if(VY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(VY_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                                            -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(VY_TSAN)
    target_compile_options(${target} PUBLIC -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
  if(VY_SANITIZE OR VY_TSAN)
    # The sanitizer builds run the suite and the fuzz targets: at -O1 they run several times faster
    # than unoptimised code, and the reports still point at the right lines.
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# Coverage for libFuzzer: in the libraries the targets link and in the targets, not in the test
# programs of the same build (its instrumentation doubles their compile time). Only the targets
# link libFuzzer's main.
function(vy_fuzz_coverage target)
  if(VY_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# A module is its folder's sources, and those of the sub-folders named in ROOMS (the rooms of a
# large module: one module still, one library, one unity file). ROOMS lists them lowest first: the
# include check lets a room include only its own room and those below.
function(vy_module target)
  cmake_parse_arguments(ARG "" "" "DEPS;PKG;EXCLUDE;ROOMS" ${ARGN})
  set(patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(room ${ARG_ROOMS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${room}/*.c)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC Threads::Threads ${ARG_DEPS})
  if(ARG_PKG)
    pkg_check_modules(${target}_PKG REQUIRED IMPORTED_TARGET ${ARG_PKG})
    target_link_libraries(${target} PUBLIC PkgConfig::${target}_PKG)
  endif()
  vy_apply_common(${target})
  vy_fuzz_coverage(${target})

  # For the include check: the module's folder and its declared dependencies.
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY VY_MODULES ${target})
  set_property(GLOBAL PROPERTY VY_MODULE_DIR_${target} ${rel})
  set_property(GLOBAL PROPERTY VY_MODULE_DEPS_${target} ${ARG_DEPS})
  set_property(GLOBAL PROPERTY VY_MODULE_ROOMS_${target} ${ARG_ROOMS})
endfunction()

# Writes the module table of the include check (tools/includecheck) into the build folder and
# adds the check to ctest, with the symbol check (tools/symbolcheck) over the modules' libraries. Called once, after every module folder was added.
function(vy_add_include_check)
  get_property(modules GLOBAL PROPERTY VY_MODULES)
  set(table "# Written by CMake from the vy_module calls: the include check's module table.\n")
  string(APPEND table "set(VY_MODULES ${modules})\n")
  foreach(target ${modules})
    get_property(dir GLOBAL PROPERTY VY_MODULE_DIR_${target})
    get_property(deps GLOBAL PROPERTY VY_MODULE_DEPS_${target})
    # Only module targets count; generator expressions and libraries are dropped.
    set(module_deps)
    foreach(dep ${deps})
      if(dep IN_LIST modules)
        list(APPEND module_deps ${dep})
      endif()
    endforeach()
    string(APPEND table "set(VY_MODULE_DIR_${target} \"${dir}\")\n")
    string(APPEND table "set(VY_MODULE_DEPS_${target} ${module_deps})\n")
    get_property(rooms GLOBAL PROPERTY VY_MODULE_ROOMS_${target})
    if(rooms)
      string(APPEND table "set(VY_MODULE_ROOMS_${target} ${rooms})\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/vy_module_table.cmake CONTENT "${table}")
  if(VY_BUILD_TESTS)
    # The symbol check (tools/symbolcheck): the modules' libraries, one path a line.
    set(libraries)
    foreach(target ${modules})
      string(APPEND libraries "$<TARGET_FILE:${target}>\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/vy_module_libraries.txt CONTENT "${libraries}")
    add_test(NAME SymbolCheck.Libraries
             COMMAND ${CMAKE_COMMAND} -DVY_NM=${CMAKE_NM} -DVY_LIBRARIES=${CMAKE_BINARY_DIR}/vy_module_libraries.txt
                     -P ${CMAKE_SOURCE_DIR}/tools/symbolcheck/VySymbolCheck.cmake)
    add_test(NAME IncludeCheck.Modules
             COMMAND ${CMAKE_COMMAND} -DVY_ROOT=${CMAKE_SOURCE_DIR}
                     -DVY_MODULE_TABLE=${CMAKE_BINARY_DIR}/vy_module_table.cmake
                     -P ${CMAKE_SOURCE_DIR}/tools/includecheck/VyIncludeCheck.cmake)
  endif()
endfunction()

function(vy_test target)
  if(NOT VY_BUILD_TESTS)
    return()
  endif()
  if(NOT TARGET vy_test_main)
    add_library(vy_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/VyTestMain.cpp)
    target_link_libraries(vy_test_main PUBLIC GTest::gtest)
    vy_apply_common(vy_test_main)
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS;ENV" ${ARGN})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(test_dir ${CMAKE_SOURCE_DIR}/tests/${rel})
  file(GLOB sources CONFIGURE_DEPENDS ${test_dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${test_dir})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vy_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${target} PRIVATE VY_TEST_DATA_DIR="${test_dir}/data")
  vy_apply_common(${target})
  # Extra environment is one entry at most: the test discovery cannot carry a list.
  set(properties)
  if(ARG_ENV)
    list(APPEND properties ENVIRONMENT "${ARG_ENV}")
  endif()
  if(VY_SANITIZE)
    # LeakSanitizer (GCC 12's and clang 14's) can crash in its own exit-time scan ("Tracer caught
    # signal 11") on a bogus dynamic-TLS range of the main thread, seen only in programs that draw
    # through the software GL driver (the test program, or the game it runs); the run has ended by
    # then. Such a run counts as skipped, not failed: its leak check did not happen, and the same
    # test still has to pass in the normal build.
    list(APPEND properties SKIP_REGULAR_EXPRESSION "LeakSanitizer has encountered a fatal error")
  endif()
  if(VY_TEST_PER_PROGRAM)
    # A whole program is the sum of its tests: ctest's --timeout is meant for one test.
    if(NOT ARG_SHARDS)
      add_test(NAME ${target} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${target} PROPERTIES TIMEOUT 1800 ${properties})
      return()
    endif()
    # The end-to-end tests play the game in real time, minutes in all: as one run they would go on
    # alone long after the other programs had ended. Each shard runs every n-th of the tests, and
    # the shards start before the other programs (COST) and share the jobs with them.
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      set(environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard} ${ARG_ENV})
      add_test(NAME ${target}.${shard} COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${target}.${shard} PROPERTIES TIMEOUT 1800 ${properties} COST 1000
        ENVIRONMENT "${environment}")
    endforeach()
    return()
  endif()
  if(properties)
    set(properties PROPERTIES ${properties})
  endif()
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    ${properties})
endfunction()

#   vy_bench(<target> [DEPS ...])
#       A Google Benchmark program from the *.cpp files of the calling folder under bench/.
function(vy_bench target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  vy_apply_common(${target})
endfunction()

#   vy_fuzz(<target> <sources>... [DEPS ...])
#       A libFuzzer target (built only with VY_FUZZ, the "fuzz" preset), one per reader of game
#       data. Every target joins the one list that tools/fuzz.sh and CI run; its seed inputs come
#       from the fuzz_seeds program (fuzz/seeds/), in a folder of the target's name. Every target
#       also gets fuzz/FuzzStart.cpp: its game folder is made before libFuzzer reads its arguments.
function(vy_fuzz target)
  if(NOT VY_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${target} ${ARG_UNPARSED_ARGUMENTS} ${CMAKE_SOURCE_DIR}/fuzz/FuzzStart.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # The framework's system library: FuzzStart.cpp fixes its data path.
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} vy_framework_system)
  vy_apply_common(${target})
  vy_fuzz_coverage(${target})
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VY_FUZZ_TARGETS ${target})
  add_dependencies(fuzz_targets ${target})
endfunction()

# The targets defined in dir and below it.
function(vy_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    vy_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Keeps the VY_UNITY_APART files out of the unity files, and adds the unity check to ctest over
# every compiled target: its sources, C and C++ apart, as CMake groups them into unity files.
# Called once, after every folder was added.
function(vy_add_unity_check)
  vy_targets_below(${CMAKE_SOURCE_DIR} targets)
  set(listing)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(language cpp c)
      set(files)
      foreach(source ${sources})
        if(NOT source MATCHES "\\.${language}$")
          continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
        if(rel IN_LIST VY_UNITY_APART)
          set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        elseif(NOT rel MATCHES "^\\.\\.")
          string(APPEND files "${path}\n")
        endif()
      endforeach()
      if(files)
        string(APPEND listing "target ${target} (${language})\n${files}")
      endif()
    endforeach()
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/vy_unity_sources.txt "${listing}")
  if(VY_BUILD_TESTS AND TARGET vy_unitycheck)
    add_test(NAME UnityCheck.Targets COMMAND vy_unitycheck ${CMAKE_BINARY_DIR}/vy_unity_sources.txt)
  endif()
endfunction()
