# The measuring tests render text with the dictionary trainer's FreeType renderer.
target_link_libraries(${target} PRIVATE dictgen_render)
# The end-to-end side-line tests draw their frames with the frame-line tests' card scenes.
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/ipservice)
