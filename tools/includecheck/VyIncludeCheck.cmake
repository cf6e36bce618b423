# The include check: every quoted #include of a module's sources that names a file of another
# module must name a module the including module declares in its DEPS, and must not go up a layer.
#
#   cmake -DVY_ROOT=<source tree> -DVY_MODULE_TABLE=<table> -P VyIncludeCheck.cmake
#
# The table is CMake code that sets VY_MODULES (the module targets) and, for each target T,
# VY_MODULE_DIR_<T> (its folder, relative to the root), VY_MODULE_DEPS_<T> (its DEPS; entries
# that are not module targets are ignored) and VY_MODULE_ROOMS_<T> (its rooms, lowest first; none
# for most). The build writes it from the vy_module calls.
#
# Layers, lowest first: platform/, framework/, engine/core/, the engine subsystems, app/. The
# engine subsystems are ranked among themselves, lowest first: script, persist, objects, content,
# the built-ins (engine/<x>/builtins), the figure tree (engine/figure, which mirrors scene
# elements), the mini-games (engine/minigames/<game>), gameplay; an engine folder not named here
# ranks with gameplay. A module may include its own files, and those of a declared dependency on
# its own layer or rank or below.
#
# A large module is built of rooms: the sub-folders VY_MODULE_ROOMS_<T> lists, lowest first (the
# ROOMS of its vy_module call). A file of a room includes files of its own room or of rooms below,
# never of a room above (where a lower room must call up, it declares an interface that the upper
# one implements). The module's files outside its rooms (test glue such as fuzz/) are not ranked.
#
# The engine and the program (engine/core/ and up) include no SDL, OpenGL, FFmpeg or POSIX header:
# they reach those through the framework. Folders outside the layers (tools, games) are not
# checked. Each bad include is one line "Include check: <file>: <include> <why>, ERROR"; any makes
# the check fail.

cmake_minimum_required(VERSION 3.25)

if(NOT VY_ROOT OR NOT VY_MODULE_TABLE)
  message(FATAL_ERROR "Include check: VY_ROOT and VY_MODULE_TABLE must be given, ERROR")
endif()
include(${VY_MODULE_TABLE})

# The layer of a folder (engine subsystems by their rank), or -1 outside the layers.
function(vy_layer_of dir out)
  if(dir MATCHES "^platform/")
    set(layer 0)
  elseif(dir MATCHES "^framework/")
    set(layer 1)
  elseif(dir MATCHES "^engine/core/")
    set(layer 2)
  elseif(dir MATCHES "^engine/script(/|$)")
    set(layer 3)
  elseif(dir MATCHES "^engine/persist(/|$)")
    set(layer 4)
  elseif(dir MATCHES "^engine/[^/]+/builtins(/|$)")
    set(layer 7)
  elseif(dir MATCHES "^engine/figure(/|$)")
    set(layer 8)
  elseif(dir MATCHES "^engine/objects(/|$)")
    set(layer 5)
  elseif(dir MATCHES "^engine/content(/|$)")
    set(layer 6)
  elseif(dir MATCHES "^engine/minigames(/|$)")
    set(layer 9)
  elseif(dir MATCHES "^engine/")
    set(layer 10)
  elseif(dir STREQUAL "app" OR dir MATCHES "^app/")
    set(layer 11)
  else()
    set(layer -1)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# The rank of a path of the module among the module's rooms (lowest first), or -1 outside them.
function(vy_room_of target path out)
  set(rank -1)
  string(LENGTH "${VY_MODULE_DIR_${target}}/" prefix_length)
  string(SUBSTRING "${path}" ${prefix_length} -1 rest)
  string(FIND "${rest}" "/" slash)
  if(slash GREATER 0)
    string(SUBSTRING "${rest}" 0 ${slash} room)
    list(FIND VY_MODULE_ROOMS_${target} "${room}" rank)
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# The module whose folder is the longest prefix of a path ("" for none).
function(vy_module_of path out)
  set(best "")
  set(best_length 0)
  foreach(target ${VY_MODULES})
    set(dir "${VY_MODULE_DIR_${target}}")
    string(LENGTH "${dir}" length)
    string(FIND "${path}/" "${dir}/" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${target})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# System headers the engine never includes: SDL, OpenGL and EGL, FFmpeg, and POSIX.
set(platform_header_pattern
    "^(SDL|GL/|GLES|EGL/|KHR/|libav|libsw|libyuv|unistd\\.h|sys/|pthread\\.h|dlfcn\\.h|fcntl\\.h|dirent\\.h|utime\\.h|spawn\\.h|semaphore\\.h|termios\\.h|poll\\.h|netinet/|arpa/)")

set(bad 0)
set(checked 0)
foreach(target ${VY_MODULES})
  set(dir "${VY_MODULE_DIR_${target}}")
  vy_layer_of("${dir}" layer)
  if(layer EQUAL -1)
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE ${VY_ROOT} ${VY_ROOT}/${dir}/*.h ${VY_ROOT}/${dir}/*.hpp
       ${VY_ROOT}/${dir}/*.cpp ${VY_ROOT}/${dir}/*.c ${VY_ROOT}/${dir}/*.inl)
  list(SORT sources)
  foreach(source ${sources})
    # A file in a sub-folder that is a module of its own is checked as that module.
    get_filename_component(source_dir ${source} DIRECTORY)
    vy_module_of("${source_dir}" owner)
    if(NOT owner STREQUAL target)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    vy_room_of(${target} "${source}" source_room)
    if(layer GREATER_EQUAL 2)
      file(STRINGS ${VY_ROOT}/${source} system_lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
      foreach(line ${system_lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*$" "\\1" header "${line}")
        if(header MATCHES "${platform_header_pattern}")
          message("Include check: ${source}: <${header}> is a platform header, which ${dir} reaches only through "
                  "the framework, ERROR")
          math(EXPR bad "${bad} + 1")
        endif()
      endforeach()
    endif()
    file(STRINGS ${VY_ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" written "${line}")
      set(included "${written}")
      # A path with "." or ".." parts names a file from the including file's folder: the rules
      # hold for the file it reaches, found from the root.
      if(written MATCHES "(^|/)\\.\\.?/")
        cmake_path(SET included NORMALIZE "${source_dir}/${written}")
        if(included MATCHES "^\\.\\./")
          message("Include check: ${source}: \"${written}\" goes outside the source tree, ERROR")
          math(EXPR bad "${bad} + 1")
          continue()
        endif()
      endif()
      get_filename_component(included_dir "${included}" DIRECTORY)
      if(included_dir STREQUAL "")
        continue()  # a file of the same folder
      endif()
      vy_module_of("${included_dir}" other)
      if(other STREQUAL target AND source_room GREATER -1)
        vy_room_of(${target} "${included}" included_room)
        if(included_room GREATER source_room)
          list(GET VY_MODULE_ROOMS_${target} ${included_room} room)
          message("Include check: ${source}: \"${written}\" goes up a room into ${dir}/${room}, ERROR")
          math(EXPR bad "${bad} + 1")
        endif()
      endif()
      if(other STREQUAL "" OR other STREQUAL target)
        continue()
      endif()
      vy_layer_of("${VY_MODULE_DIR_${other}}" other_layer)
      if(other_layer GREATER layer)
        message("Include check: ${source}: \"${written}\" goes up a layer into ${VY_MODULE_DIR_${other}}, ERROR")
        math(EXPR bad "${bad} + 1")
      elseif(NOT other IN_LIST VY_MODULE_DEPS_${target})
        message("Include check: ${source}: \"${written}\" is in ${VY_MODULE_DIR_${other}}, which ${dir} does not "
                "declare in its DEPS, ERROR")
        math(EXPR bad "${bad} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad GREATER 0)
  message(FATAL_ERROR "Include check: ${bad} bad includes in ${checked} files, ERROR")
endif()
message("Include check: ${checked} files, every include declared")
