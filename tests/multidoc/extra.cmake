# The multi-document tests draw their photos with the card generator and recognise with the card tests'
# glyph recogniser.
if(TARGET cardgen)
    target_link_libraries(${target} PRIVATE cardgen)
endif()
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/cardgen ${CMAKE_SOURCE_DIR}/tools/dictgen
    ${CMAKE_SOURCE_DIR}/tests/cardcrop)
# The photo oracle aligns crops with the true face (ECC).
if(IDCARD_TESTS_OPENCV)
    find_package(OpenCV REQUIRED COMPONENTS video)
    target_link_libraries(${target} PRIVATE opencv_video)
endif()
