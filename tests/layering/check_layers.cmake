# Fails when a source file includes a project header from a folder its own
# folder may not depend on. Layers only point down: the programs, then door/
# and kit/, then shared/ and terminal/ (the terminal core), then platform/.
# The host game and the casino share formats in shared/, never each other's
# code. zendel, the package's one program, uses platform/ only.
#
#   cmake -DSOURCE_DIR=<top of the tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.20)

set(allowed_platform platform)
set(allowed_shared shared platform)
set(allowed_terminal terminal platform)
set(allowed_kit kit terminal platform)
set(allowed_door door kit shared platform)
set(allowed_bridge bridge shared platform)
set(allowed_casino casino door kit shared platform)
set(allowed_launcher launcher door kit shared platform)
set(allowed_sysop sysop terminal shared platform)
set(allowed_host host door kit terminal shared platform)
set(allowed_package package platform)

set(failures "")
foreach(folder platform shared terminal kit door bridge casino launcher sysop host package)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target_folder "${line}")
      if(NOT target_folder IN_LIST allowed_${folder})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
        string(APPEND failures "  ${shown}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that point up or sideways:\n${failures}")
endif()
