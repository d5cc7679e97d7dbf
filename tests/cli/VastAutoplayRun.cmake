# The bot plays 8 levels twice: with the house network, and against a test ad server on 127.0.0.1
# (started by vast_check_server on a free port, stopped when the game ends or after a time limit).
# Both runs show the same boosters and interstitials, and the server counts each impression once.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(RUN --headless --new-game --autoplay --levels 8 --frames 200000 --fixed-dt 0.0166667 --seed 7)

execute_process(COMMAND ${MOWFIELD} ${RUN} --save ${WORK}/house.db --report ${WORK}/house.json
  RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 300)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "house run failed (${rc}): ${err}")
endif()

execute_process(COMMAND ${SERVER} ${WORK}/server.json 300 ${INTERSTITIAL_UNIT} ${REWARDED_UNIT} --
  ${MOWFIELD} ${RUN} --save ${WORK}/vast.db --report ${WORK}/vast.json
  --ad-server http://127.0.0.1:{port}/tag/{unit}
  RESULT_VARIABLE rc ERROR_VARIABLE err TIMEOUT 320)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ad server run failed (${rc}): ${err}")
endif()

file(READ ${WORK}/house.json house)
file(READ ${WORK}/vast.json vast)
file(READ ${WORK}/server.json server)
foreach(field levels_completed interstitials_shown rewarded_shown boosters)
  string(JSON h GET "${house}" ${field})
  string(JSON v GET "${vast}" ${field})
  if(NOT h EQUAL v)
    message(FATAL_ERROR "${field}: ${h} with the house network, ${v} with the ad server\n${vast}\n${server}")
  endif()
endforeach()
string(JSON levels GET "${vast}" levels_completed)
string(JSON interstitials GET "${vast}" interstitials_shown)
string(JSON rewarded GET "${vast}" rewarded_shown)
if(NOT levels EQUAL 8 OR interstitials LESS 1 OR rewarded LESS 1)
  message(FATAL_ERROR "expected 8 levels with at least one interstitial and one rewarded ad:\n${vast}")
endif()
# The report counts ads whose displayed event arrived; the server sees every ad put on screen. They
# agree on every ad closed, and at most the one ad still up when the last level ended is extra.
string(JSON exit GET "${server}" game_exit)
string(JSON impressions GET "${server}" impressions)
string(JSON closed_i GET "${server}" interstitials_closed)
string(JSON closed_r GET "${server}" rewarded_closed)
string(JSON repeated GET "${server}" hits_repeated)
math(EXPR closed "${closed_i} + ${closed_r}")
math(EXPR still_up "${impressions} - ${closed}")
if(NOT exit EQUAL 0 OR NOT closed_i EQUAL interstitials OR NOT closed_r EQUAL rewarded OR still_up LESS 0
   OR still_up GREATER 1 OR NOT repeated EQUAL 0)
  message(FATAL_ERROR "the report shows ${interstitials} interstitials and ${rewarded} rewarded ads; the server "
                      "counted ${impressions} impressions, ${closed_i} + ${closed_r} closed, ${repeated} URLs hit "
                      "more than once:\n${server}")
endif()
