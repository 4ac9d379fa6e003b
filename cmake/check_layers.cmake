# Fails when an engine file reaches above its layer through its includes.
#   cmake -DSOURCE_DIR=<repo> [-DSTAMP=<file>] -P check_layers.cmake
# The state headers may include only engine/state, format, platform/include and system headers; core
# may add engine/core, and media engine/media; script and screens every layer but app; app all of
# them. A file of state, core or media is checked with the headers it includes, directly or through
# permitted headers, so that a permitted header cannot bring in a forbidden one; the files of script,
# screens and app are each checked as files of their own, so a direct include is all there is to find.
# A quoted include names its file from the top of the repository: one that climbs with "..", or
# starts anywhere but an engine folder, format or platform, could reach any folder and is refused.
# The pixel modules (blenders, blits, picture archive, work images, compositor, text rasteriser) and
# the state headers use no library at all; the other core and media files may include the decoders'.
# No engine file, test or platform interface header includes SDL, FreeType, fontconfig or FFmpeg,
# which only platform/sdl uses. Tests beside the modules are not modules and are checked for that alone.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR not set")
endif()

# System headers that are not C++ standard library names: the C and POSIX ones the modules use and
# the compiler's vector intrinsics. Any other angle-bracket header with an extension is a library.
set(system_headers sys/types.h immintrin.h)
# The decoders' libraries, which core and media use directly; the pixel modules and state use none.
set(decoder_headers jpeglib.h ogg/ogg.h vorbis/codec.h)
# The real backend's libraries, with or without their folder (SDL's pkg-config file adds its own).
set(backend_library "^(SDL2?/|SDL[A-Za-z0-9_]*\\.h$|ft2build\\.h$|freetype2?/|fontconfig/|libav[a-z]*/|libsw[a-z]*/|libpostproc/)")
# The folders a quoted include may start with.
set(known_roots engine/state engine/core engine/media engine/script engine/screens engine/app
    engine/resources format platform)

set(violations "")

# include_problem(<name> <QUOTED|ANGLE> <out>): why an include may not be written so anywhere in the
# engine, or nothing.
function(include_problem name kind out)
  set(problem "")
  if(name MATCHES "(^|/)\\.\\.(/|$)")
    set(problem "climbs with ..")
  elseif(kind STREQUAL "ANGLE")
    if(name MATCHES "${backend_library}")
      set(problem "only platform/sdl uses that library")
    elseif(name MATCHES "^(engine|format|platform)/")
      set(problem "the project's own headers are included in quotes")
    endif()
  else()
    # The root of an engine path is its first two folders, of any other its first.
    set(root "")
    if(name MATCHES "^(engine/[^/]+)/")
      set(root ${CMAKE_MATCH_1})
    elseif(name MATCHES "^([^/]+)/")
      set(root ${CMAKE_MATCH_1})
    endif()
    if(NOT root IN_LIST known_roots)
      set(problem "not a path from an engine folder, format or platform")
    elseif(root STREQUAL "platform" AND NOT EXISTS ${SOURCE_DIR}/platform/include/${name})
      # Only the platform interface; the backends are not the engine's to include.
      set(problem "not a header of the platform interface")
    endif()
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

# check_file(<path relative to SOURCE_DIR> <STRICT|DECODERS|ANY> <allowed quoted prefixes...>): follows
# quoted includes that stay within the allowed folders, unless ANY, which checks the file alone and
# accepts every library but the real backend's. DECODERS accepts the decoders' headers.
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
        include_problem("${name}" ANGLE problem)
        if(problem)
          list(APPEND violations "${start}: includes <${name}> (${problem}, through ${file})")
        elseif(mode STREQUAL "ANY" OR (mode STREQUAL "DECODERS" AND name IN_LIST decoder_headers))
          continue()
        elseif(name MATCHES "\\." AND NOT name IN_LIST system_headers)
          list(APPEND violations "${start}: includes <${name}> (not a system header, through ${file})")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(name ${CMAKE_MATCH_1})
        include_problem("${name}" QUOTED problem)
        if(NOT problem)
          set(problem "above its layer")
          foreach(prefix IN LISTS allowed)
            string(FIND "${name}" "${prefix}" at)
            if(at EQUAL 0)
              set(problem "")
            endif()
          endforeach()
        endif()
        if(problem)
          list(APPEND violations "${start}: includes \"${name}\" (${problem}, through ${file})")
        elseif(NOT mode STREQUAL "ANY")
          list(APPEND queue ${name})
        endif()
      else()
        list(APPEND violations "${file}: unreadable include line: ${line}")
      endif()
    endforeach()
  endwhile()
  set(violations ${violations} PARENT_SCOPE)
endfunction()

# check_libraries(<path relative to SOURCE_DIR>): the file alone includes no library of the real
# backend, however it is written.
function(check_libraries file)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*(<([^>]+)>|\"([^\"]+)\")")
      set(written ${CMAKE_MATCH_1})
      set(name ${CMAKE_MATCH_2}${CMAKE_MATCH_3})
      string(REGEX REPLACE "^.*/include/" "" bare "${name}")
      if(name MATCHES "${backend_library}" OR bare MATCHES "${backend_library}")
        list(APPEND violations "${file}: includes ${written} (only platform/sdl uses that library)")
      endif()
    else()
      list(APPEND violations "${file}: unreadable include line: ${line}")
    endif()
  endforeach()
  set(violations ${violations} PARENT_SCOPE)
endfunction()

set(modules_only REGEX "_test\\.cpp$|_for_tests\\.h$")
file(GLOB pixel_modules RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/engine/core/blend*.cpp ${SOURCE_DIR}/engine/core/blend*.h
     ${SOURCE_DIR}/engine/core/blit*.cpp ${SOURCE_DIR}/engine/core/blit*.h
     ${SOURCE_DIR}/engine/core/picture_archive*.cpp ${SOURCE_DIR}/engine/core/picture_archive*.h
     ${SOURCE_DIR}/engine/core/frame_buffers*.cpp ${SOURCE_DIR}/engine/core/frame_buffers*.h
     ${SOURCE_DIR}/engine/core/compositor*.cpp ${SOURCE_DIR}/engine/core/compositor*.h
     ${SOURCE_DIR}/engine/core/text_raster*.cpp ${SOURCE_DIR}/engine/core/text_raster*.h)
list(FILTER pixel_modules EXCLUDE ${modules_only})
file(GLOB state_headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/state/*)
file(GLOB core_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/core/*)
file(GLOB media_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/media/*)
file(GLOB game_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/script/* ${SOURCE_DIR}/engine/screens/*)
file(GLOB app_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/app/*)
foreach(list IN ITEMS core_files media_files game_files app_files)
  list(FILTER ${list} EXCLUDE ${modules_only})
endforeach()
# Every other file of the engine, its tests among them, and the platform interface that the engine sees.
file(GLOB_RECURSE other_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp
     ${SOURCE_DIR}/platform/include/*.h)

if(NOT pixel_modules OR NOT state_headers OR NOT core_files OR NOT media_files OR NOT game_files OR NOT app_files)
  message(FATAL_ERROR "check_layers: no pixel modules, state headers, core, media, script, screens or app files under ${SOURCE_DIR}")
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
foreach(file IN LISTS game_files)
  check_file(${file} ANY engine/script/ engine/screens/ engine/media/ engine/core/ engine/state/ format/ platform/)
endforeach()
foreach(file IN LISTS app_files)
  check_file(${file} ANY engine/ format/ platform/)
endforeach()
list(REMOVE_ITEM other_files ${state_headers} ${core_files} ${media_files} ${game_files} ${app_files})
foreach(file IN LISTS other_files)
  check_libraries(${file})
endforeach()

if(violations)
  list(REMOVE_DUPLICATES violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "A file reaches above its layer:\n  ${text}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
