# The layers of the tree, and the check that holds them. From the bottom up:
#
#   platform/            files, paths, locks, the clock, numbers as text
#   command/             the command interpreter (batch files, copy)
#   shared/  terminal/   the files the programs share; the terminal core
#   kit/                 the door kit, on the terminal core and the interpreter
#   door/                the drop-file intake, on the kit and the shared files
#   casino/ launcher/ bridge/ sysop/ host/ zendel/    the programs
#
# A folder includes its own headers and those of the folders listed for it
# below, which lie under it; no program includes another's (the host and the
# casino meet only in shared/). Fails when a source file includes a header
# from any other folder, or when the README's source map lists other folders
# for one than this does.
#
#   cmake -DSOURCE_DIR=<top of the tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.20)

set(folders platform command shared terminal kit door bridge casino launcher sysop host zendel)
set(allowed_platform platform)
set(allowed_command command platform)
set(allowed_shared shared platform)
set(allowed_terminal terminal platform)
set(allowed_kit kit terminal command platform)
set(allowed_door door kit shared platform)
set(allowed_bridge bridge shared platform)
set(allowed_casino casino door kit shared platform)
set(allowed_launcher launcher door kit command shared platform)
set(allowed_sysop sysop terminal command shared platform)
set(allowed_host host door kit terminal command shared platform)
set(allowed_zendel zendel platform)

set(failures "")
foreach(folder ${folders})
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

# The README's source map: one row per folder, its last column the folders
# it may include besides its own.
file(STRINGS ${SOURCE_DIR}/README.md rows REGEX "^\\| `[a-z_]+/` \\|")
set(mapped "")
foreach(row ${rows})
  string(REGEX REPLACE "^\\| `([a-z_]+)/` .*" "\\1" folder "${row}")
  string(REGEX REPLACE ".*\\|([^|]*)\\|$" "\\1" column "${row}")
  string(REGEX MATCHALL "`[a-z_]+/`" listed "${column}")
  list(TRANSFORM listed REPLACE "`([a-z_]+)/`" "\\1")
  set(expected ${allowed_${folder}})
  list(REMOVE_ITEM expected ${folder})
  list(SORT expected)
  list(SORT listed)
  if(NOT DEFINED allowed_${folder})
    string(APPEND failures "  README.md maps ${folder}/, which the layers do not know\n")
  elseif(NOT listed STREQUAL expected)
    string(APPEND failures "  README.md: ${folder}/ may include '${listed}', not '${expected}'\n")
  endif()
  list(APPEND mapped ${folder})
endforeach()
foreach(folder ${folders})
  if(NOT folder IN_LIST mapped)
    string(APPEND failures "  README.md: ${folder}/ is missing from the source map\n")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes that point up or sideways, or a source map that differs:\n${failures}")
endif()
