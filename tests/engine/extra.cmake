# The engine tests render glyphs and build dictionaries with the trainer's library, read the dictionaries the
# build trained, and load small stand-in line recognisers built here.
target_link_libraries(${target} PRIVATE dictgen_render)
add_dependencies(${target} dictgen_dicts)

# Stand-in recognisers: one with the three functions, one with InitRecog only.
add_library(fakerecog_full SHARED ${CMAKE_CURRENT_LIST_DIR}/fakerecog/FakeRecog.c)
add_library(fakerecog_partial SHARED ${CMAKE_CURRENT_LIST_DIR}/fakerecog/FakeRecog.c)
target_compile_definitions(fakerecog_partial PRIVATE FAKE_RECOG_INIT_ONLY)
set_target_properties(fakerecog_full fakerecog_partial PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/test-libs)
add_dependencies(${target} fakerecog_full fakerecog_partial)
target_compile_definitions(${target} PRIVATE
    FAKE_RECOG_FULL="$<TARGET_FILE:fakerecog_full>" FAKE_RECOG_PARTIAL="$<TARGET_FILE:fakerecog_partial>")
# The shared library, for the test that its adapter finds librecog.so beside it.
add_dependencies(${target} idcard)
# The dictionary table test trains one small dictionary again with the trainer.
# In a cross build the trainer is started through the emulator too, and must give the native build's bytes.
set(dictgen_cmd "$<TARGET_FILE:dictgen>")
if(CMAKE_CROSSCOMPILING)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    set(dictgen_cmd "${emulator} ${dictgen_cmd}")
endif()
target_compile_definitions(${target} PRIVATE DICTGEN_EXE="${dictgen_cmd}")
add_dependencies(${target} dictgen)
