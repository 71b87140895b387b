# The zone-field test compares with the npm package "mrz", which the postprocess tests install into the build tree
# (the test skips without it).
target_compile_definitions(${target} PRIVATE IDCARD_NPM_DIR="${CMAKE_BINARY_DIR}/npm")
