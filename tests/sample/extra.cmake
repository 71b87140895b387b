# The zone-field test compares with the npm package "mrz", which the postprocess tests install into the build tree
# (the test skips without it).
target_compile_definitions(${target} PRIVATE IDCARD_NPM_DIR="${CMAKE_BINARY_DIR}/npm")
# The corner-mode test runs the built sample on photos the card generator draws.
if(TARGET cardgen)
    target_link_libraries(${target} PRIVATE cardgen)
endif()
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/cardgen)
target_compile_definitions(${target} PRIVATE IDCARD_SAMPLE_BIN="$<TARGET_FILE:idcard-sample>")
add_dependencies(${target} idcard-sample)
