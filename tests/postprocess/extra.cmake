# The MRZ tests compare with the npm package "mrz", run by the machine's Node.js; it is installed into the build
# tree when npm is present (the test skips without node).
set(IDCARD_NPM_DIR ${CMAKE_BINARY_DIR}/npm)
find_program(IDCARD_NPM npm)
if(IDCARD_NPM AND NOT EXISTS ${IDCARD_NPM_DIR}/node_modules/mrz/package.json)
    execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/setup-npm.sh ${IDCARD_NPM_DIR}
        RESULT_VARIABLE npm_result OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
    if(NOT npm_result EQUAL 0)
        message(WARNING "npm could not install the test package mrz; the MRZ comparison test will fail")
    endif()
endif()
target_compile_definitions(${target} PRIVATE IDCARD_NPM_DIR="${IDCARD_NPM_DIR}")
# The identity-card field benchmark renders its fields with the dictionary trainer's library and reads the build's
# engine directory.
if(NOT TARGET bench_idfields_deps)
    add_library(bench_idfields_deps INTERFACE)
    target_link_libraries(bench_idfields_deps INTERFACE dictgen_render idcard_core)
    target_compile_definitions(bench_idfields_deps INTERFACE IDCARD_BINARY_DIR="${CMAKE_BINARY_DIR}")
endif()
