# Fails when a file of the bottom layers reaches above them through its includes.
#   cmake -DSOURCE_DIR=<repo> [-DSTAMP=<file>] -P check_layers.cmake
# The pixel modules (blenders, blits, picture archive, work images, compositor, text rasteriser) may
# include, directly or through the headers they include, only engine/core, engine/state, format,
# platform/include and system headers. The state headers may include only engine/state, format,
# platform/include and system headers. Tests beside the modules are not modules and are not checked.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR not set")
endif()

# System headers that are not C++ standard library names: the C and POSIX ones the modules use and
# the compiler's vector intrinsics. Any other angle-bracket header with an extension is a library.
set(system_headers sys/types.h immintrin.h)

set(violations "")

# check_file(<path relative to SOURCE_DIR> <allowed quoted prefixes...>): follows quoted includes
# that stay within the allowed folders, so that a permitted header cannot bring in a forbidden one.
function(check_file start)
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

if(NOT pixel_modules OR NOT state_headers)
  message(FATAL_ERROR "check_layers: no pixel modules or state headers under ${SOURCE_DIR}")
endif()
foreach(file IN LISTS pixel_modules)
  check_file(${file} engine/core/ engine/state/ format/ platform/)
endforeach()
foreach(file IN LISTS state_headers)
  check_file(${file} engine/state/ format/ platform/)
endforeach()

if(violations)
  list(REMOVE_DUPLICATES violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A bottom-layer file reaches above its layer:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
