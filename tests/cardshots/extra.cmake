# The renderer's test renders a few photos through its library and reads the division tree of the build's engine
# directory.
target_link_libraries(${target} PRIVATE cardshots_render)
add_dependencies(${target} field_dictionaries address_dictionaries)
