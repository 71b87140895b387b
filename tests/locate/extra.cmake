# The ruled-line tests render field text with FreeType from real fonts.
find_package(Freetype REQUIRED)
target_link_libraries(${target} PRIVATE Freetype::Freetype)
