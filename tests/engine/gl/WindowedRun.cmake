# The executable's windowed path, driven as a player or tester would, without any display: SDL's
# offscreen driver gives it a real GL context. CASE picks the scenario.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

include(${CMAKE_CURRENT_LIST_DIR}/../../cli/Expect.cmake)

# Makes any attempt to reach OpenGL fail: no EGL vendor, no DRI driver, no display.
set(NO_GL --unset=DISPLAY --unset=WAYLAND_DISPLAY __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl.json
  LIBGL_DRIVERS_PATH=/nonexistent)

if(CASE STREQUAL "screenshot")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
    ${MOWFIELD} --frames 4 --fixed-dt 0.0166667 --width 320 --height 180 --new-game --save ${WORK}/a.db
    --screenshot ${WORK}/shot.png --screenshot-frame 3 --report ${WORK}/report.json
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "windowed run failed (${rc}): ${err}")
  endif()
  # A PNG: the signature, then the IHDR chunk with width and height as big-endian 32-bit numbers.
  file(READ ${WORK}/shot.png header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 32 16 size)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT size STREQUAL "00000140000000b4")
    message(FATAL_ERROR "the screenshot is not a 320 x 180 PNG: ${header}")
  endif()
  file(READ ${WORK}/report.json report)
  expect_contains("${report}" "\"frames\": 4" "report")
  expect_contains("${report}" "\"frame_ms_median\"" "report")
  expect_contains("${report}" "\"draw_calls_median\"" "report")
  expect_contains("${report}" "\"triangles_median\"" "report")

  # Without --frames the run ends once the screenshot is written.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen
    ${MOWFIELD} --width 160 --height 90 --new-game --save ${WORK}/b.db --screenshot ${WORK}/early.png
    --screenshot-frame 2 --report ${WORK}/early.json
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "screenshot run without --frames failed (${rc}): ${err}")
  endif()
  file(READ ${WORK}/early.json report)
  expect_contains("${report}" "\"frames\": 2" "report of the run ended by its screenshot")

elseif(CASE STREQUAL "no_display")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
    ${MOWFIELD} --frames 1 --save ${WORK}/a.db
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "without a display the game should exit with 2, got ${rc}: ${err}")
  endif()
  expect_contains("${err}" "no display" "message")
  expect_contains("${err}" "--headless" "message")
  execute_process(COMMAND ${MOWFIELD} --headless --screenshot ${WORK}/x.png --save ${WORK}/a.db
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "--screenshot with --headless should exit with 2, got ${rc}")
  endif()
  expect_contains("${err}" "--screenshot" "message")

elseif(CASE STREQUAL "headless_without_gl")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${NO_GL} SDL_VIDEODRIVER=dummy
    ${MOWFIELD} --headless --frames 120 --fixed-dt 0.0166667 --new-game --save ${WORK}/a.db --report -
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "a headless run needed GL (${rc}): ${err}")
  endif()
  expect_contains("${out}" "\"frames\": 120" "report")
  string(FIND "${out}" "frame_ms_median" windowed)
  if(NOT windowed EQUAL -1)
    message(FATAL_ERROR "a headless report has windowed figures:\n${out}")
  endif()
  # The same surroundings do stop a windowed run: what the headless run did without really was GL.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${NO_GL} SDL_VIDEODRIVER=offscreen
    ${MOWFIELD} --frames 1 --save ${WORK}/b.db
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 2)
    message(FATAL_ERROR "a windowed run without GL should exit with 2, got ${rc}: ${err}")
  endif()

else()
  message(FATAL_ERROR "unknown CASE '${CASE}'")
endif()
