# Our own code builds with every common warning; outside headers stay outside (SYSTEM). The test command and
# CI make warnings errors (TP_WARNINGS_AS_ERRORS, which scripts/build.sh and scripts/test.sh turn on); a
# plain build only shows them, so that a newer or differently optimising compiler cannot stop a user's build.
option(TP_WARNINGS_AS_ERRORS "Treat warnings in our own code as errors" OFF)
function(tack_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TP_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
