# The binarisation tests compare with the local-window thresholds of OpenCV's contrib module.
if(IDCARD_TESTS_OPENCV)
    target_link_libraries(${target} PRIVATE opencv_ximgproc)
endif()
# The skew tests render their text with FreeType from a real font.
find_package(Freetype REQUIRED)
target_link_libraries(${target} PRIVATE Freetype::Freetype)
