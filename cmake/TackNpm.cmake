# npm packages as a build step: tack_npm_ci(DIR [BYPRODUCTS FILE...]) installs DIR's packages exactly as
# DIR/package-lock.json locks them (npm ci) before anything that needs them, and again when the lock file
# changes. BYPRODUCTS names the installed files that build rules read, so the build knows where they come
# from. scripts/install-deps.sh installs the same packages ahead of a build, which then finds them current.
# TACK_NPM is npm, or false when it is missing (the web target is then skipped with a message).
find_program(TACK_NPM npm)

function(tack_npm_ci dir)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "BYPRODUCTS")
  if(NOT TACK_NPM)
    return()
  endif()
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${dir})
  string(MAKE_C_IDENTIFIER "npm_${name}" target)
  add_custom_command(
    OUTPUT ${dir}/node_modules/.package-lock.json
    BYPRODUCTS ${arg_BYPRODUCTS}
    COMMAND ${TACK_NPM} ci --no-audit --no-fund --loglevel=error
    WORKING_DIRECTORY ${dir}
    DEPENDS ${dir}/package-lock.json ${dir}/package.json
    COMMENT "Installing the npm packages of ${name} (npm ci)"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${dir}/node_modules/.package-lock.json)
endfunction()
