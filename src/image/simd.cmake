# The AVX2 kernels of the image operators live in files of their own (*Avx2.cpp beside their operator). They are
# compiled for x86 targets only, each with -mavx2 on that file alone, so that the rest of the library keeps the
# baseline instruction set and the operators choose the kernels at run time (image/Cpu.h). On other processors the
# files are left out of the build and the operators take their plain loops.
# The character engine's search keeps its kernel the same way (engine/*Avx2.cpp).
file(GLOB_RECURSE IDCARD_AVX2_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*Avx2.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../engine/*Avx2.cpp)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i686|i386|x86)$")
    set(IDCARD_BUILD_AVX2 ON)
    set_source_files_properties(${IDCARD_AVX2_SOURCES} PROPERTIES COMPILE_OPTIONS "-mavx2")
else()
    set(IDCARD_BUILD_AVX2 OFF)
endif()

# Takes the kernel files out of the source list named list where the target is not x86.
function(idcard_simd_sources list)
    if(NOT IDCARD_BUILD_AVX2)
        set(kept ${${list}})
        list(FILTER kept EXCLUDE REGEX "Avx2\\.cpp$")
        set(${list} ${kept} PARENT_SCOPE)
    endif()
endfunction()
