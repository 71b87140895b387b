# The binarisation tests compare with the local-window thresholds of OpenCV's contrib module.
target_link_libraries(${target} PRIVATE opencv_ximgproc)
