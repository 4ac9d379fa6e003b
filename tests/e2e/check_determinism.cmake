# Plays one headless test twice, each in its own process, with the frame log on, and fails when either
# run fails or the two presented different frames or in another order.
#   cmake -DPROGRAM=... -DTEST=Suite.Name -DOUT=folder -P check_determinism.cmake
file(MAKE_DIRECTORY ${OUT})
# The first run may replace the goldens (PIM_UPDATE_GOLDENS=1, on purpose); the second is held to them.
foreach(run 1 2)
  if(run EQUAL 1)
    set(update "PIM_UPDATE_GOLDENS=$ENV{PIM_UPDATE_GOLDENS}")
  else()
    set(update "PIM_UPDATE_GOLDENS=")
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PIM_E2E_FRAME_LOG=${OUT}/frames-${run}.log ${update}
            ${PROGRAM} --gtest_filter=${TEST}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "run ${run} of ${TEST} failed:\n${output}")
  endif()
endforeach()
file(READ ${OUT}/frames-1.log first)
file(READ ${OUT}/frames-2.log second)
string(LENGTH "${first}" length)
if(length EQUAL 0)
  message(FATAL_ERROR "the runs logged no frames")
endif()
if(NOT first STREQUAL second)
  execute_process(COMMAND diff ${OUT}/frames-1.log ${OUT}/frames-2.log OUTPUT_VARIABLE difference)
  string(SUBSTRING "${difference}" 0 2000 difference)
  message(FATAL_ERROR "two runs of ${TEST} presented different frames (${OUT}/frames-*.log):\n${difference}")
endif()
string(REGEX MATCHALL "\n" lines "${first}")
list(LENGTH lines count)
message(STATUS "both runs presented the same ${count} frames")
