# Fails when a source file includes a header of a layer its library may not depend on.
# Run as: cmake -DSOURCE_DIR=<project root> -P CheckIncludes.cmake
#
# Layers from the bottom up: platform, appcore, model, then rules / image / net, submit, app, and
# the Qt wizard on top. The programs (tools, bench) may use every core layer; the reference server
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
set(ALLOWED_net net rules model appcore platform)
set(ALLOWED_submit submit net rules image model appcore platform)
set(ALLOWED_app app submit net rules image model appcore platform)
set(ALLOWED_wizard wizard app submit net rules image model appcore platform)
set(ALLOWED_tools tools app submit net rules image model appcore platform)
set(ALLOWED_bench bench submit net rules image model appcore platform)
set(ALLOWED_server server)
set(ALLOWED_updater updater)

# Known crossings allowed for now: "<file>|<header>" (none).
set(ALLOWED_FOR_NOW "")

# The layer of a file or header given relative to SOURCE_DIR: its top folder ("appcore/Config.h" -> appcore).
function(layer_of path out)
  string(REGEX MATCH "^([a-z]+)/" _ "${path}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

set(layers platform appcore model rules image net submit app wizard tools bench server updater)
set(folders ${layers})
set(violations "")
set(checked 0)
foreach(folder ${folders})
  file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    layer_of("${source}" from)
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
