# The bot plays two levels headless; the save then continues where it stopped.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/Expect.cmake)

execute_process(COMMAND ${MOWFIELD} --headless --new-game --save ${WORK}/a.db --autoplay --levels 2
  --frames 60000 --fixed-dt 0.0166667 --seed 7 --report -
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "autoplay run failed (${rc}): ${err}")
endif()
expect_contains("${out}" "\"levels_completed\": 2" "autoplay")
expect_contains("${out}" "\"level\": 3" "autoplay")
expect_contains("${out}" "\"allocs_per_frame_max_steady\": 0" "steady play allocates nothing")
# Cut fences release stars that fly into the counter; the total is saved with each completion.
string(REGEX MATCH "\"stars\": ([0-9]+)" _ "${out}")
set(stars "${CMAKE_MATCH_1}")
if(NOT stars OR stars EQUAL 0)
  message(FATAL_ERROR "autoplay: no stars collected (${out})")
endif()

execute_process(COMMAND ${MOWFIELD} --headless --save ${WORK}/a.db --frames 3 --fixed-dt 0.0166667 --report -
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "continued run failed (${rc}): ${err}")
endif()
expect_contains("${out}" "\"level\": 3" "the save continues at the next level")
expect_contains("${out}" "\"stars\": ${stars}" "the save restores the star total")
