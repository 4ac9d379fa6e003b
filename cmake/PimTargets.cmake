# pim_tests(<name> <sources...> LIBS <libs...>): one GoogleTest program for a folder's *_test.cpp files.
# Test names carry the folder's prefix ("odnkit.", "engine_core.") so `ctest -R` can select a folder.
# Test programs can be built at an optimisation level of their own (-DPIM_TEST_OPTIMIZE=-O1): their
# code is set-up and assertions, which is most of a build's compile time and little of a run's, while
# the libraries they drive keep the build's level.
set(PIM_TEST_OPTIMIZE "" CACHE STRING "Optimisation flag for the test programs' own sources, empty for the build's")
function(pim_test_options target)
  if(PIM_TEST_OPTIMIZE)
    target_compile_options(${target} PRIVATE ${PIM_TEST_OPTIMIZE})
  endif()
endfunction()

function(pim_tests name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(NOT ARG_UNPARSED_ARGUMENTS)
    return()
  endif()
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  pim_test_options(${name})
  string(REGEX REPLACE "_tests$" "" prefix ${name})
  gtest_discover_tests(${name} TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Sources of a folder split into library sources and test sources.
function(pim_split_sources dir lib_out test_out)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(libs "")
  set(tests "")
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    else()
      list(APPEND libs ${f})
    endif()
  endforeach()
  set(${lib_out} ${libs} PARENT_SCOPE)
  set(${test_out} ${tests} PARENT_SCOPE)
endfunction()
