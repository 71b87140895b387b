# The multi-document tests draw their photos with the card generator and recognise with the card tests'
# glyph recogniser.
target_link_libraries(${target} PRIVATE cardgen)
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/cardgen ${CMAKE_SOURCE_DIR}/tools/dictgen
    ${CMAKE_SOURCE_DIR}/tests/cardcrop)
