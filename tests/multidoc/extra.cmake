# The licence tests draw their photos with the card generator (fonts through FreeType).
target_link_libraries(${target} PRIVATE cardgen)
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/cardgen ${CMAKE_SOURCE_DIR}/tools/dictgen)
