# The bot's run slices carrots, crushes crates and throws a saw bonus without steady allocations;
# the vegetables it counted are in the save ("Vegetables") and a continued run restores them.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/Expect.cmake)

function(figure text key out)
  string(REGEX MATCH "\"${key}\": ([0-9]+)" found "${text}")
  if(NOT found)
    message(FATAL_ERROR "no '${key}' in the report:\n${text}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

execute_process(COMMAND ${MOWFIELD} --headless --new-game --save ${WORK}/o.db --autoplay --levels 2
  --frames 60000 --fixed-dt 0.0166667 --seed 3 --report -
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "autoplay run failed (${rc}): ${err}")
endif()
expect_contains("${out}" "\"levels_completed\": 2" "autoplay")
expect_contains("${out}" "\"allocs_per_frame_max_steady\": 0" "slicing and crushing allocate nothing")
figure("${out}" "vegetables" vegetables)
figure("${out}" "crates_crushed" crates)
figure("${out}" "carrots_sliced" carrots)
if(vegetables LESS 3 OR crates LESS 2)
  message(FATAL_ERROR "expected at least 3 vegetables and 2 crushed crates:\n${out}")
endif()
if(carrots LESS vegetables)
  message(FATAL_ERROR "more vegetables counted than carrots sliced:\n${out}")
endif()
# once it has 25 stars the bot throws a saw bonus from the bonus button, at most one a field
figure("${out}" "saw_bonuses" bonuses)
if(bonuses LESS 1 OR bonuses GREATER 2)
  message(FATAL_ERROR "expected one or two saw bonuses in two fields:\n${out}")
endif()

find_program(SQLITE3 sqlite3)
if(SQLITE3)
  execute_process(COMMAND ${SQLITE3} ${WORK}/o.db "SELECT value FROM prefs WHERE key = 'Vegetables'"
    OUTPUT_VARIABLE saved OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT saved STREQUAL vegetables)
    message(FATAL_ERROR "the save holds ${saved} vegetables, the report ${vegetables}")
  endif()
endif()

execute_process(COMMAND ${MOWFIELD} --headless --save ${WORK}/o.db --frames 3 --fixed-dt 0.0166667 --report -
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "continued run failed (${rc}): ${err}")
endif()
expect_contains("${out}" "\"vegetables\": ${vegetables}" "the continued run restores the vegetables")
