# Shared by the command-line checks: fail with the whole text when a part is missing from it.
function(expect_contains text part what)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: expected to find '${part}' in:\n${text}")
  endif()
endfunction()
