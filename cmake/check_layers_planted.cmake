# Shows that the layer check refuses each way of reaching above a layer: it passes a small clean tree,
# then fails on each copy of it with one include planted, naming that include.
#   cmake -DCHECKER=<check_layers.cmake> -DWORK_DIR=<scratch folder> -P check_layers_planted.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT CHECKER OR NOT WORK_DIR)
  message(FATAL_ERROR "check_layers_planted: CHECKER and WORK_DIR must be set")
endif()

# One file of every kind the check globs, each including what its layer allows.
set(clean_tree
    "engine/state/play_state.h|#include <cstdint>"
    "engine/core/blend.cpp|#include \"engine/core/layers.h\""
    "engine/core/layers.h|#include \"engine/state/play_state.h\""
    "engine/core/layers_test.cpp|#include <gtest/gtest.h>"
    "engine/media/audio.cpp|#include \"engine/core/layers.h\"\n#include <vorbis/codec.h>"
    "engine/script/interpreter.h|#include \"engine/media/audio.h\""
    "engine/screens/screen_table.cpp|#include \"engine/script/interpreter.h\""
    "engine/app/shell.h|#include \"engine/screens/screen_table.h\"\n#include \"platform/clock.h\""
    "engine/main.cpp|#include \"engine/app/shell.h\"\n#include \"platform/sdl_backend.h\""
    "platform/include/platform/clock.h|#include <cstdint>")

# {name, file, planted line}: the check must fail and name the file and the included header.
set(planted
    "core climbs into script|engine/core/layers.h|#include \"engine/core/../script/interpreter.h\""
    "state climbs into core|engine/state/play_state.h|#include \"engine/state/../core/layers.h\""
    "script climbs into app|engine/script/interpreter.h|#include \"../app/shell.h\""
    "core names a header from its own folder|engine/core/layers.h|#include \"blend.h\""
    "script names a file by its absolute path|engine/script/interpreter.h|#include \"/usr/include/SDL2/SDL.h\""
    "script includes SDL|engine/script/interpreter.h|#include <SDL2/SDL.h>"
    "screens include SDL without its folder|engine/screens/screen_table.cpp|#include <SDL_events.h>"
    "app includes FreeType|engine/app/shell.h|#include <ft2build.h>"
    "app includes fontconfig|engine/app/shell.h|#include <fontconfig/fontconfig.h>"
    "screens include FFmpeg|engine/screens/screen_table.cpp|#include <libavcodec/avcodec.h>"
    "a test includes SDL|engine/core/layers_test.cpp|#include <SDL2/SDL.h>"
    "the program includes FFmpeg|engine/main.cpp|#include <libswscale/swscale.h>"
    "the platform interface includes SDL|platform/include/platform/clock.h|#include <SDL2/SDL.h>"
    "script includes app in angle brackets|engine/script/interpreter.h|#include <engine/app/shell.h>"
    "script includes app|engine/screens/screen_table.cpp|#include \"engine/app/shell.h\""
    "core includes script|engine/core/layers.h|#include \"engine/script/interpreter.h\""
    "media includes a backend's header|engine/media/audio.cpp|#include \"platform/sdl/sdl_audio.h\""
    "a pixel module reaches a decoder through a core header|engine/core/layers.h|#include <jpeglib.h>"
    "state includes a decoder|engine/state/play_state.h|#include <ogg/ogg.h>")

function(write_tree dir)
  file(REMOVE_RECURSE ${dir})
  foreach(entry IN LISTS clean_tree)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 file)
    list(GET fields 1 text)
    string(REPLACE "\\n" "\n" text "${text}")
    file(WRITE ${dir}/${file} "${text}\n")
  endforeach()
endfunction()

function(run_check dir out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${dir} -P ${CHECKER}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")
write_tree(${WORK_DIR}/clean)
run_check(${WORK_DIR}/clean result output)
if(NOT result EQUAL 0)
  list(APPEND failures "the clean tree fails:\n${output}")
endif()

set(index 0)
foreach(entry IN LISTS planted)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 file)
  list(GET fields 2 line)
  set(dir ${WORK_DIR}/planted_${index})
  math(EXPR index "${index} + 1")
  write_tree(${dir})
  file(APPEND ${dir}/${file} "${line}\n")
  run_check(${dir} result output)
  string(REGEX REPLACE "^#include " "" header "${line}")
  # The report wraps long lines; join them again before looking for the header.
  string(REGEX REPLACE "\n +" " " output "${output}")
  string(FIND "${output}" "includes ${header}" at)
  string(FIND "${output}" "${file}" file_at)
  if(result EQUAL 0)
    list(APPEND failures "${name}: the check passes with ${line} in ${file}")
  elseif(at EQUAL -1 OR file_at EQUAL -1)
    list(APPEND failures "${name}: the check fails without naming ${header} in ${file}:\n${output}")
  else()
    file(REMOVE_RECURSE ${dir})
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH planted count)
message(STATUS "The layer check passes the clean tree and refuses all ${count} planted includes")
