# Fails when a source file includes a header of a layer its library may not depend on.
# Run as: cmake -DSOURCE_DIR=<project root> -P CheckIncludes.cmake
#
# Layers from the bottom up: platform, appcore, model, then rules / image / net, print (beside them,
# on model and image only), submit, the pages (window-free presenters, which reach the network and
# the rules readers only through submit), app, and the Qt wizard on top; only the wizard and the windowed
# program's main (wizard/program/) include Qt. The programs (tools, bench) may use every core layer; the reference server
# and the relauncher stand alone. A layer may include its own headers and those of the layers listed
# for it; nothing else.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not given")
endif()

set(ALLOWED_platform platform)
set(ALLOWED_appcore appcore platform)
set(ALLOWED_model model appcore platform)
set(ALLOWED_rules rules model appcore platform)
set(ALLOWED_image image model appcore platform)
set(ALLOWED_print print image model appcore platform)
set(ALLOWED_net net rules model appcore platform)
set(ALLOWED_submit submit print net rules image model appcore platform)
set(ALLOWED_pages pages submit print image model appcore platform)
set(ALLOWED_app app submit print net rules image model appcore platform)
set(ALLOWED_wizard wizard pages submit print net rules image model appcore platform)
# The windowed program's main (wizard/program/) wires the Qt wizard onto the start-up of app/.
set(ALLOWED_main wizard pages app submit print net rules image model appcore platform)
set(ALLOWED_tools tools pages app submit print net rules image model appcore platform)
set(ALLOWED_bench bench pages submit print net rules image model appcore platform server)
set(ALLOWED_server server)
set(ALLOWED_updater updater)

# Known crossings allowed for now: "<file>|<header>" (none).
set(ALLOWED_FOR_NOW "")

# The layer of a file or header given relative to SOURCE_DIR: its top folder ("appcore/Config.h" -> appcore).
function(layer_of path out)
  string(REGEX MATCH "^([a-z]+)/" _ "${path}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(layers platform appcore model rules image print net submit pages app wizard tools bench server updater)
set(folders ${layers})
set(violations "")
set(checked 0)
foreach(folder ${folders})
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    layer_of("${source}" from)
    # The windowed programs (the main and the review benchmark) live in wizard/program/.
    if(source MATCHES "^wizard/program/")
      set(from main)
    endif()
    # Qt belongs to the windows: the wizard's library and the windowed program's main.
    file(STRINGS ${SOURCE_DIR}/${source} qtIncludes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
    if(qtIncludes AND NOT from STREQUAL "wizard" AND NOT from STREQUAL "main")
      string(APPEND violations "  ${source} (${from}) includes Qt\n")
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line ${includes})
      string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
      set(header "${CMAKE_MATCH_1}")
      layer_of("${header}" to)
      if(NOT to IN_LIST layers)
        continue()  # not one of the project's folders (a system or third-party header)
      endif()
      math(EXPR checked "${checked} + 1")
      if(to IN_LIST ALLOWED_${from} OR "${source}|${header}" IN_LIST ALLOWED_FOR_NOW)
        continue()
      endif()
      string(APPEND violations "  ${source} (${from}) includes ${header} (${to})\n")
    endforeach()
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no project includes found under ${SOURCE_DIR}: wrong folder?")
endif()
if(violations)
  message(FATAL_ERROR "Includes against the layer order:\n${violations}")
endif()
message(STATUS "${checked} project includes follow the layer order")
