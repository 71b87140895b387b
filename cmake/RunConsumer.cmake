# The consumer test: installs the build into a folder of its own, builds tests/consumer against the installed tree
# (each host once through find_package, once through pkg-config) and runs them on the installed engine directory:
# the C host on PHOTO, the C++ host on a card photo that CARDGEN draws, cropped to an identity card of
# CROP_WIDTH x CROP_HEIGHT. Called by CTest with BUILD_DIR, SOURCE_DIR, PHOTO, CARDGEN, CARD_SEED, CROP_WIDTH,
# CROP_HEIGHT and C_FLAGS (the sanitizer flags of the build, if any).
set(prefix ${BUILD_DIR}/consumer/install)
set(work ${BUILD_DIR}/consumer/build)
set(card ${BUILD_DIR}/consumer/card)
file(REMOVE_RECURSE ${BUILD_DIR}/consumer)
file(MAKE_DIRECTORY ${card})

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${ARGN}\n${out}")
    endif()
    message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${work} -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${C_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${C_FLAGS}")
run(${CMAKE_COMMAND} --build ${work})
foreach(program consumer_package consumer_pkgconfig)
    run(${work}/${program} ${prefix}/share/idcard/engine/ ${PHOTO})
endforeach()
run(${CARDGEN} --kind idfront --count 1 --seed ${CARD_SEED} --out ${card})
foreach(program consumer_crop_package consumer_crop_pkgconfig)
    run(${work}/${program} ${prefix}/share/idcard/engine/ ${card}/frame_000.png ${CROP_WIDTH} ${CROP_HEIGHT})
endforeach()
