# The ruled-line tests render field text with FreeType from real fonts.
find_package(Freetype REQUIRED)
target_link_libraries(${target} PRIVATE Freetype::Freetype)
# The inpainting tests compare with OpenCV's Telea inpainting.
target_link_libraries(${target} PRIVATE opencv_photo)
