# The recognition tests render glyphs with the dictionary trainer's library and read the dictionaries and the
# letter O / digit 0 model the build trained.
target_link_libraries(${target} PRIVATE dictgen_render)
add_dependencies(${target} dictgen_dicts o0model_file)
# The line-engine tests load the engine tests' stand-in line recogniser.
add_dependencies(${target} fakerecog_full)
target_compile_definitions(${target} PRIVATE FAKE_RECOG_FULL="$<TARGET_FILE:fakerecog_full>")
# The ruled-line tests render field text with FreeType from real fonts.
find_package(Freetype REQUIRED)
target_link_libraries(${target} PRIVATE Freetype::Freetype)
# The inpainting tests compare with OpenCV's Telea inpainting.
target_link_libraries(${target} PRIVATE opencv_photo)
