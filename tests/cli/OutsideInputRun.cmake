# What a new player or a careless tester hands the executable: values out of range, a folder where a
# file belongs, an unwritable report, and a fresh save started again and again.
cmake_policy(SET CMP0007 NEW)  # the table below has an empty value
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/Expect.cmake)

# Each bad value gets the usage error naming the option and what it accepts: "option|value|accepted".
string(REPEAT "9" 400 hugeSeed)
# (CMake lists take square brackets as grouping, so the ranges are given without them.)
set(badValues
  "--fixed-dt|nan|0.0001 - 1" "--fixed-dt|inf|0.0001 - 1" "--ads-fail-rate|nan|0 - 1"
  "--debug-complete|nan|0 - 100000" "--debug-bonus|nan|0 - 100000" "--debug-booster|-inf|0 - 100000"
  "--seed|-1|0 - 18446744073709551615" "--seed|18446744073709551616|0 - 18446744073709551615"
  "--seed|${hugeSeed}|0 - 18446744073709551615" "--save||an empty path")
foreach(case IN LISTS badValues)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 option)
  list(GET parts 1 value)
  list(GET parts 2 accepted)
  execute_process(COMMAND ${MOWFIELD} --headless --frames 2 --save ${WORK}/bad.db ${option} "${value}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${option} '${value}' was accepted:\n${err}")
  endif()
  expect_contains("${out}${err}" "${option}:" "${option} '${value}'")
  expect_contains("${out}${err}" "${accepted}" "${option} '${value}'")
  string(LENGTH "${out}${err}" shownLength)
  if(shownLength GREATER 400)
    message(FATAL_ERROR "${option}: the message repeats the whole value:\n${err}")
  endif()
endforeach()

# A folder given as the scene is an error naming it, not a crash.
execute_process(COMMAND ${MOWFIELD} --headless --frames 60 --save ${WORK}/folder.db --scene ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "--scene naming a folder ended with ${rc}, expected 1:\n${err}")
endif()
expect_contains("${err}" "${WORK} is a folder, not a file" "--scene naming a folder")

# A report that cannot be written fails the run.
execute_process(COMMAND ${MOWFIELD} --headless --frames 2 --save ${WORK}/full.db --report /dev/full
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "--report /dev/full ended with ${rc}, expected 1:\n${err}")
endif()
expect_contains("${err}" "/dev/full" "--report /dev/full")

# A headless run on a fresh save does not wait for the privacy question: game time runs, so the
# field-completing aid completes the field. Three starts leave no aside copy and no format warning.
foreach(start 1 2 3)
  execute_process(COMMAND ${MOWFIELD} --headless --frames 600 --fixed-dt 0.0166667 --save ${WORK}/fresh/s.db
                          --ads-log ${WORK}/ads${start}.log --debug-complete 2
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "start ${start} on a fresh save failed (${rc}):\n${err}")
  endif()
  file(READ ${WORK}/ads${start}.log ads)
  expect_contains("${ads}" "event=field_completed" "start ${start}: game time ran")
  string(FIND "${err}" "format" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "start ${start} warned about the save's format:\n${err}")
  endif()
endforeach()
file(GLOB copies "${WORK}/fresh/s.db.*")
if(copies)
  message(FATAL_ERROR "starts on a fresh save left copies: ${copies}")
endif()

# The booster aid presses once for each offer: a rewarded ad it opened is asked for once, not every
# frame it is up.
execute_process(COMMAND ${MOWFIELD} --headless --frames 4000 --fixed-dt 0.0166667 --seed 7 --save ${WORK}/booster.db
                        --ads-log ${WORK}/booster.log --debug-booster 1
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(STRINGS ${WORK}/booster.log asked REGEX "event=show_requested format=rewarded")
file(STRINGS ${WORK}/booster.log shown REGEX "event=displayed format=rewarded")
list(LENGTH asked askedCount)
list(LENGTH shown shownCount)
if(NOT rc EQUAL 0 OR shownCount LESS 1 OR askedCount GREATER shownCount)
  message(FATAL_ERROR "--debug-booster: ${askedCount} rewarded ads asked for, ${shownCount} shown (exit ${rc})")
endif()

# Side files with URLs nobody could mean: a line break, and a URL of 20 MB. Refused, and never echoed whole.
file(MAKE_DIRECTORY ${WORK}/side)
file(WRITE ${WORK}/side/ads.json "{\"ad_server\": \"http://127.0.0.1:9/tag\\r\\nX-Injected: 1\"}")
execute_process(COMMAND ${MOWFIELD} --headless --frames 2 --save ${WORK}/side/s.db
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
expect_contains("${err}" "control character" "ads.json with a line break")
expect_contains("${err}" "the house network serves instead" "ads.json with a line break")
string(REPEAT "a" 1048576 mega)
string(REPEAT "${mega}" 20 twenty)
file(WRITE ${WORK}/side/ads.json "{\"ad_server\": \"http://127.0.0.1:9/${twenty}\"}")
file(WRITE ${WORK}/side/analytics.json "{\"url\": \"http://127.0.0.1:9/${twenty}\"}")
execute_process(COMMAND ${MOWFIELD} --headless --frames 2 --save ${WORK}/side/s.db
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(LENGTH "${err}" errLength)
if(NOT rc EQUAL 0 OR errLength GREATER 4000)
  message(FATAL_ERROR "a 20 MB URL: exit ${rc}, ${errLength} characters of messages")
endif()
expect_contains("${err}" "over the 2048 a URL may have" "a 20 MB URL in ads.json")
expect_contains("${err}" "analytics.json" "a 20 MB URL in analytics.json")
