# Fails when an engine file reaches above its layer through its includes.
#   cmake -DSOURCE_DIR=<repo> [-DSTAMP=<file>] -P check_layers.cmake
# The state headers may include only engine/state, format, platform/include and system headers; core
# may add engine/core, and media engine/media. A file is checked with the headers it includes,
# directly or through permitted headers, so that a permitted header cannot bring in a forbidden one.
# Tests beside the modules are not modules and are not checked.
# The pixel modules (blenders, blits, picture archive, work images, compositor, text rasteriser) and
# the state headers use no library at all; the other core and media files may include the decoders'.
# No file of script or screens includes app, which is above them all.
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

# check_file(<path relative to SOURCE_DIR> <STRICT|DECODERS> <allowed quoted prefixes...>): follows
# quoted includes that stay within the allowed folders. DECODERS accepts the decoders' headers.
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
        if(mode STREQUAL "DECODERS" AND name IN_LIST decoder_headers)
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
file(GLOB game_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/script/* ${SOURCE_DIR}/engine/screens/*)
list(FILTER core_files EXCLUDE REGEX "_test\\.cpp$|_for_tests\\.h$")
list(FILTER media_files EXCLUDE REGEX "_test\\.cpp$|_for_tests\\.h$")
list(FILTER game_files EXCLUDE REGEX "_test\\.cpp$|_for_tests\\.h$")

if(NOT pixel_modules OR NOT state_headers OR NOT core_files OR NOT media_files OR NOT game_files)
  message(FATAL_ERROR "check_layers: no pixel modules, state headers, core, media, script or screens files under ${SOURCE_DIR}")
endif()
foreach(file IN LISTS pixel_modules)
  check_file(${file} STRICT engine/core/ engine/state/ format/ platform/)
endforeach()
foreach(file IN LISTS state_headers)
  check_file(${file} STRICT engine/state/ format/ platform/)
endforeach()
foreach(file IN LISTS core_files)
  check_file(${file} DECODERS engine/core/ engine/state/ format/ platform/)
endforeach()
foreach(file IN LISTS media_files)
  check_file(${file} DECODERS engine/media/ engine/core/ engine/state/ format/ platform/)
endforeach()
# Script and screens may include every layer but app; their own headers are checked here as files of
# their own, so a direct include is all there is to find.
foreach(file IN LISTS game_files)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"engine/app/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND violations "${file}: ${line} (app is above script and screens)")
  endforeach()
endforeach()

if(violations)
  list(REMOVE_DUPLICATES violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A file reaches above its layer:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
