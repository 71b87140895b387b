# The layout tests render text pages with the dictionary trainer's FreeType renderer.
target_link_libraries(${target} PRIVATE dictgen_render)
# The line-detector tests render text with FreeType from a real font, fit reference lines with Eigen and compare
# with OpenCV's contrib line detectors.
find_package(Freetype REQUIRED)
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(${target} PRIVATE Freetype::Freetype Eigen3::Eigen)
if(IDCARD_TESTS_OPENCV)
    target_link_libraries(${target} PRIVATE opencv_ximgproc)
endif()
