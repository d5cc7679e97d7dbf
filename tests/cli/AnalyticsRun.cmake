# A bot plays three levels headless against a test collector: it must have received every level event,
# in order, once each, with integer level numbers, and the write key must not show in the output.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/Expect.cmake)

set(key "cli-write-key-0123456789abcdef")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=MOWFIELD_ANALYTICS_URL --unset=MOWFIELD_ANALYTICS_KEY
  TEST_COLLECTOR_KEY=${key}
  ${COLLECTOR} ${WORK}/events.txt 150 --
  ${MOWFIELD} --headless --new-game --save ${WORK}/a.db --autoplay --levels 3
  --frames 90000 --fixed-dt 0.0166667 --seed 7 --report -
  --analytics-url http://127.0.0.1:{PORT} --analytics-key ${key}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 200)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the run with a collector failed (${rc}): ${err}")
endif()
file(READ ${WORK}/events.txt events)
set(expected "level_start 1 integer
level_finish 1 integer
level_start 2 integer
level_finish 2 integer
level_start 3 integer
level_finish 3 integer
level_start 4 integer
")
if(NOT events STREQUAL expected)
  message(FATAL_ERROR "the collector received:\n${events}\nexpected:\n${expected}")
endif()
expect_contains("${out}" "\"levels_completed\": 3" "three levels")
expect_contains("${out}" "\"allocs_per_frame_max_steady\": 0" "steady play allocates nothing while events go out")
string(FIND "${out}${err}" "${key}" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the write key shows in the output:\n${err}")
endif()
if(NOT EXISTS ${WORK}/analytics.db)
  message(FATAL_ERROR "no analytics queue beside the save in ${WORK}")
endif()
