# The measuring tests render text with the dictionary trainer's FreeType renderer.
target_link_libraries(${target} PRIVATE dictgen_render)
