# The executable as a player or tester drives it: a headless run with a report, a save file
# overwritten with garbage, and bad option values.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/Expect.cmake)

execute_process(COMMAND ${MOWFIELD} --headless --frames 600 --fixed-dt 0.0166667 --save ${WORK}/a.db --report -
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "headless run failed (${rc}): ${err}")
endif()
expect_contains("${out}" "\"frames\": 600" "report")
expect_contains("${out}" "\"sim_ms_per_frame_median\"" "report")
expect_contains("${out}" "\"startup_ms\"" "report")
foreach(phase input update physics after_update render present)
  expect_contains("${out}" "\"${phase}_ms\"" "report")
endforeach()

# a save file overwritten with garbage is kept aside and the run goes on
file(WRITE ${WORK}/b.db "this is not a database, just garbage bytes that look nothing like SQLite")
execute_process(COMMAND ${MOWFIELD} --headless --frames 5 --save ${WORK}/b.db
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "run with a corrupt save failed (${rc}): ${err}")
endif()
file(GLOB kept "${WORK}/b.db.corrupt-*")
list(LENGTH kept keptCount)
if(NOT keptCount EQUAL 1)
  message(FATAL_ERROR "the corrupt save was not kept aside: ${err}")
endif()
file(READ "${kept}" keptText)
expect_contains("${keptText}" "not a database, just garbage" "kept file")
expect_contains("${err}" "${WORK}/b.db" "warning")

# a bad option value names the option
execute_process(COMMAND ${MOWFIELD} --headless --frames lots RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "--frames lots was accepted")
endif()
expect_contains("${out}${err}" "--frames" "bad value")

# a broken scene file is an error naming the file
file(WRITE ${WORK}/broken.json "{\"objects\": [{\"components\": [{\"type\": \"NoSuchThing\"}]}]}")
execute_process(COMMAND ${MOWFIELD} --headless --frames 1 --save ${WORK}/c.db --scene ${WORK}/broken.json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "a broken scene was accepted")
endif()
expect_contains("${err}" "broken.json at /objects/0/components/0/type" "broken scene")

# the field-completing aid: one option under its two names, and each name completes the field
execute_process(COMMAND ${MOWFIELD} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "--debug-(clear|complete)[^\n]*\n" aidLines "${out}")
list(LENGTH aidLines aidCount)
if(NOT aidCount EQUAL 1)
  message(FATAL_ERROR "--help should list one field-completing aid, found ${aidCount}:\n${out}")
endif()
expect_contains("${aidLines}" "--debug-clear" "help")
foreach(name --debug-complete --debug-clear)
  execute_process(COMMAND ${MOWFIELD} --headless --new-game --autoplay --save ${WORK}/aid${name}.db --frames 120
                          --fixed-dt 0.0166667 --seed 7 ${name} 1 --report -
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} 1 failed (${rc}): ${err}")
  endif()
  expect_contains("${out}" "\"levels_completed\": 1" "${name} 1")
endforeach()

# the stars aid: five stars pop out of the character and reach the counter
execute_process(COMMAND ${MOWFIELD} --headless --new-game --save ${WORK}/stars.db --frames 240 --fixed-dt 0.0166667
                        --debug-stars 0.5 --report -
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--debug-stars 0.5 failed (${rc}): ${err}")
endif()
expect_contains("${out}" "\"stars\": 5," "--debug-stars 0.5")

# the UI listing: at the frame asked for, every visible element with its kind, pixel rectangle from
# the top left and text size; a file that cannot be written is an error naming it
execute_process(COMMAND ${MOWFIELD} --headless --new-game --save ${WORK}/ui.db --width 720 --height 1280
                        --fixed-dt 0.0166667 --screenshot-frame 3 --dump-ui ${WORK}/ui.json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "--dump-ui failed (${rc}): ${err}")
endif()
file(READ ${WORK}/ui.json ui)
expect_contains("${ui}" "{\"screen\": [720, 1280], \"elements\": [" "UI listing")
expect_contains("${ui}" "{\"path\": \"HUD/Gear\", \"kind\": \"button\", \"rect\": [24.0, 24.0, 101.3, 101.3], \"text_size\": null}" "UI listing")
expect_contains("${ui}" "\"path\": \"HUD/LevelCounter\", \"kind\": \"text\"" "UI listing")
execute_process(COMMAND ${MOWFIELD} --headless --new-game --save ${WORK}/ui2.db --frames 2
                        --dump-ui ${WORK}/no/such/folder/ui.json
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "--dump-ui into a missing folder was accepted")
endif()
expect_contains("${err}" "${WORK}/no/such/folder/ui.json" "UI listing error")
