# Our own code builds with every common warning as an error; outside headers stay outside (SYSTEM).
function(tack_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
