# Builds the layer check ALLOWED, which must link, then REFUSED, which must fail with the linker naming SYMBOL as
# undefined.
#
#   cmake -DBUILD_DIR=<build tree> -DALLOWED=<target> -DREFUSED=<target> -DSYMBOL=<function> -P CheckLayerLink.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${ALLOWED}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ALLOWED} keeps to its row but did not link:\n${out}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${REFUSED}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
    message(FATAL_ERROR "${REFUSED} calls ${SYMBOL} outside its row and linked:\n${out}")
endif()
if(NOT out MATCHES "undefined reference to `${SYMBOL}")
    message(FATAL_ERROR "${REFUSED} failed, but not on the undefined ${SYMBOL}:\n${out}")
endif()
message(STATUS "${ALLOWED} links; ${REFUSED} leaves ${SYMBOL} undefined")
