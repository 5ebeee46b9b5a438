# Holds a tree of folders to its layer order: every #include "FOLDER/..." in
# a source or header below SOURCE_DIR must name the includer's own folder or
# one listed before it in LAYERS (the order from the bottom up). Fails with
# every include that runs against the order, and on a folder that the order
# does not list.
#   cmake -DSOURCE_DIR=dir "-DLAYERS=a;b;c" -P check_layers.cmake
if(NOT SOURCE_DIR OR NOT LAYERS)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=dir -DLAYERS=bottom;...;top -P check_layers.cmake")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp)
set(faults "")
foreach(file IN LISTS files)
  string(REGEX REPLACE "/.*" "" folder "${file}")
  list(FIND LAYERS "${folder}" own)
  if(own EQUAL -1)
    string(APPEND faults "\n  ${file}: the folder ${folder} has no place in the layer order")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/.*" "\\1" used "${line}")
    list(FIND LAYERS "${used}" layer)
    if(layer GREATER own)
      string(STRIP "${line}" line)
      string(APPEND faults "\n  ${file}: ${line} (${used} stands above ${folder})")
    endif()
  endforeach()
endforeach()
list(LENGTH files count)
if(faults)
  message(FATAL_ERROR "includes against the layer order ${LAYERS}:${faults}")
endif()
message(STATUS "${count} files follow the layer order ${LAYERS}")
