# The recognition tests render glyphs with the dictionary trainer's library and read the dictionaries and the
# letter O / digit 0 model the build trained.
target_link_libraries(${target} PRIVATE dictgen_render)
add_dependencies(${target} dictgen_dicts o0model_file)
# The line-engine tests load the engine tests' stand-in line recogniser.
add_dependencies(${target} fakerecog_full)
target_compile_definitions(${target} PRIVATE FAKE_RECOG_FULL="$<TARGET_FILE:fakerecog_full>")
# The field-location benchmark renders its zones with the same library and reads the build's engine directory.
if(NOT TARGET bench_fullimage_deps)
    add_library(bench_fullimage_deps INTERFACE)
    target_link_libraries(bench_fullimage_deps INTERFACE dictgen_render idcard_core)
    target_compile_definitions(bench_fullimage_deps INTERFACE IDCARD_BINARY_DIR="${CMAKE_BINARY_DIR}")
endif()
# The ruled-line tests render field text with FreeType from real fonts.
find_package(Freetype REQUIRED)
target_link_libraries(${target} PRIVATE Freetype::Freetype)
# The inpainting tests compare with OpenCV's Telea inpainting.
if(IDCARD_TESTS_OPENCV)
    target_link_libraries(${target} PRIVATE opencv_photo)
endif()
