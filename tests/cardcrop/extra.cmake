# The card finder tests draw their cards and frames with the card generator and read the engine's dictionaries.
if(TARGET cardgen)
    target_link_libraries(${target} PRIVATE cardgen)
endif()
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/cardgen ${CMAKE_SOURCE_DIR}/tools/dictgen)
