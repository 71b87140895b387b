# idcard_layer_library(<name> SOURCES <file>... [LINKS <library>...] [EXCLUDE_FROM_ALL])
#
# One layer of the build: the static library <name> of a folder's sources (position-independent, hidden
# visibility), linking the layer libraries LINKS below it, and its layer check <name>_layer_check.
#
# Unit and engine families register their type codes by static initializers in objects nothing else references:
# every link of a layer library takes the layers it links whole, so that a binary holds every family of its layers.
#
# The layer check is a loadable module made of the library whole and linked with --no-undefined against the
# libraries LINKS: a call into a library they do not reach leaves a symbol undefined and fails the build. It only
# links.
function(idcard_layer_library name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "EXCLUDE_FROM_ALL" "" "SOURCES;LINKS")
    set(exclude "")
    if(arg_EXCLUDE_FROM_ALL)
        set(exclude EXCLUDE_FROM_ALL)
    endif()
    add_library(${name} STATIC ${exclude} ${arg_SOURCES})
    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(arg_LINKS)
        list(JOIN arg_LINKS "," links)
        target_link_libraries(${name} PUBLIC "$<LINK_LIBRARY:WHOLE_ARCHIVE,${links}>")
    endif()

    set(check_source ${CMAKE_BINARY_DIR}/layer_check.cpp)
    if(NOT EXISTS ${check_source})
        file(WRITE ${check_source} "// A layer check is made of one layer library whole.\n")
    endif()
    add_library(${name}_layer_check MODULE ${exclude} ${check_source})
    target_link_libraries(${name}_layer_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
    target_link_options(${name}_layer_check PRIVATE -Wl,--no-undefined)
    set_target_properties(${name}_layer_check PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/layers)
endfunction()
