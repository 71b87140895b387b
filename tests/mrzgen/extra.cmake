# The generator's tests link the generator (not built in a cross build, where the folder's sources reach OpenCV's
# codecs and are left out).
if(TARGET mrzgen)
    target_link_libraries(${target} PRIVATE mrzgen)
endif()
