# Fails when a file of the lower layers reaches above them through its includes.
#   cmake -DSOURCE_DIR=<repo> [-DSTAMP=<file>] -P check_layers.cmake
# The state headers may include only engine/state, format, platform/include and system headers; core
# may add engine/core, and media engine/media. A file is checked with the headers it includes,
# directly or through permitted headers, so that a permitted header cannot bring in a forbidden one.
# Tests beside the modules are not modules and are not checked.
# The pixel modules (blenders, blits, picture archive, work images, compositor, text rasteriser) hold
# strictly. The other core files still include the upward headers listed in known_upward_includes;
# no other upward include is accepted, and an entry whose include is gone must leave the list.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR not set")
endif()

# System headers that are not C++ standard library names: the C and POSIX ones the modules use and
# the compiler's vector intrinsics. Any other angle-bracket header with an extension is a library.
set(system_headers sys/types.h immintrin.h)
# The decoders' libraries, which core and media use directly; the pixel modules and state use none.
set(decoder_headers jpeglib.h ogg/ogg.h vorbis/codec.h)

set(violations "")

# "<file>|<header>": includes that call above the core and wait to be moved down or made hooks.
set(known_upward_includes
    engine/core/adventure_objects.cpp|engine/script/frame_logic.h
    engine/core/animations.cpp|engine/screens/screen_script.h
    engine/core/char_slots.cpp|engine/screens/screen_script.h
    engine/core/choice_slides.cpp|engine/media/audio.h
    engine/core/jpeg_movie.cpp|engine/script/interpreter.h
    engine/core/jpeg_movie.cpp|engine/script/temp_movie_commands.h
    engine/core/layers.cpp|engine/media/sound_lines.h
    engine/core/layers.cpp|engine/screens/window_layout.h
    engine/core/layers.cpp|engine/script/background_commands.h
    engine/core/layers.cpp|engine/script/movie_script_commands.h
    engine/core/layers.cpp|engine/script/script_bank.h
    engine/core/scene_fades.cpp|engine/app/reset.h
    engine/core/scene_fades.cpp|engine/media/audio.h
    engine/core/scene_fades.cpp|engine/media/ogg_decoder.h
    engine/core/scene_fades.cpp|engine/screens/save_file.h
    engine/core/scene_fades.cpp|engine/screens/window_color.h
    engine/core/scene_fades.cpp|engine/script/script_bank.h
    engine/core/scene_fades.cpp|engine/script/skip_interpreter.h
    engine/core/scene_fades.cpp|engine/script/sound_commands.h
    engine/core/scene_fades.cpp|engine/script/variables.h
    engine/core/settings_files.cpp|engine/media/audio.h
    engine/core/settings_files.cpp|engine/screens/window_color.h)
set(known_seen "")

# check_file(<path relative to SOURCE_DIR> <STRICT|LISTED> <allowed quoted prefixes...>): follows
# quoted includes that stay within the allowed folders. LISTED accepts the start file's own entries
# of known_upward_includes.
function(check_file start mode)
  set(allowed ${ARGN})
  set(queue ${start})
  set(seen "")
  while(queue)
    list(POP_FRONT queue file)
    if(file IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${file})
    if(NOT EXISTS ${SOURCE_DIR}/${file})
      continue()
    endif()
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(name ${CMAKE_MATCH_1})
        if(mode STREQUAL "LISTED" AND name IN_LIST decoder_headers)
          continue()
        endif()
        if(name MATCHES "\\." AND NOT name IN_LIST system_headers)
          list(APPEND violations "${file}: <${name}> is not a system header")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(name ${CMAKE_MATCH_1})
        set(ok FALSE)
        foreach(prefix IN LISTS allowed)
          string(FIND "${name}" "${prefix}" at)
          if(at EQUAL 0)
            set(ok TRUE)
          endif()
        endforeach()
        if(name MATCHES "^platform/")
          # Only the platform interface; the backends are not the engine's to include.
          if(EXISTS ${SOURCE_DIR}/platform/include/${name})
            continue()
          endif()
          set(ok FALSE)
        endif()
        if(NOT ok AND mode STREQUAL "LISTED" AND file STREQUAL start AND
           "${start}|${name}" IN_LIST known_upward_includes)
          list(APPEND known_seen "${start}|${name}")
          continue()
        endif()
        if(NOT ok)
          list(APPEND violations "${start}: includes \"${name}\" (through ${file})")
        else()
          list(APPEND queue ${name})
        endif()
      else()
        list(APPEND violations "${file}: unreadable include line: ${line}")
      endif()
    endforeach()
  endwhile()
  set(violations ${violations} PARENT_SCOPE)
  set(known_seen ${known_seen} PARENT_SCOPE)
endfunction()

file(GLOB pixel_modules RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/engine/core/blend*.cpp ${SOURCE_DIR}/engine/core/blend*.h
     ${SOURCE_DIR}/engine/core/blit*.cpp ${SOURCE_DIR}/engine/core/blit*.h
     ${SOURCE_DIR}/engine/core/picture_archive*.cpp ${SOURCE_DIR}/engine/core/picture_archive*.h
     ${SOURCE_DIR}/engine/core/frame_buffers*.cpp ${SOURCE_DIR}/engine/core/frame_buffers*.h
     ${SOURCE_DIR}/engine/core/compositor*.cpp ${SOURCE_DIR}/engine/core/compositor*.h
     ${SOURCE_DIR}/engine/core/text_raster*.cpp ${SOURCE_DIR}/engine/core/text_raster*.h)
list(FILTER pixel_modules EXCLUDE REGEX "_test\\.cpp$|_for_tests\\.h$")
file(GLOB state_headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/state/*)
file(GLOB core_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/core/*)
file(GLOB media_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/media/*)
list(FILTER core_files EXCLUDE REGEX "_test\\.cpp$|_for_tests\\.h$")
list(FILTER media_files EXCLUDE REGEX "_test\\.cpp$|_for_tests\\.h$")

if(NOT pixel_modules OR NOT state_headers OR NOT core_files OR NOT media_files)
  message(FATAL_ERROR "check_layers: no pixel modules, state headers, core or media files under ${SOURCE_DIR}")
endif()
foreach(file IN LISTS pixel_modules)
  check_file(${file} STRICT engine/core/ engine/state/ format/ platform/)
endforeach()
foreach(file IN LISTS state_headers)
  check_file(${file} STRICT engine/state/ format/ platform/)
endforeach()
foreach(file IN LISTS core_files)
  check_file(${file} LISTED engine/core/ engine/state/ format/ platform/)
endforeach()
foreach(file IN LISTS media_files)
  check_file(${file} LISTED engine/media/ engine/core/ engine/state/ format/ platform/)
endforeach()
foreach(entry IN LISTS known_upward_includes)
  if(NOT entry IN_LIST known_seen)
    list(APPEND violations "${entry}: listed as a known upward include, but no longer included: remove the entry")
  endif()
endforeach()

if(violations)
  list(REMOVE_DUPLICATES violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A lower-layer file reaches above its layer:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
