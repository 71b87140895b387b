# The recognition tests render glyphs with the dictionary trainer's library and read the dictionaries and the
# letter O / digit 0 model the build trained.
target_link_libraries(${target} PRIVATE dictgen_render)
add_dependencies(${target} dictgen_dicts o0model_file)
