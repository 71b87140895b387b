# Copies the engine directory the build assembled (the repository's files and the trained ones) into a scratch
# folder and runs the Java host test against the build's libidcard.so from inside that folder, so that an empty
# engine directory names it.
file(REMOVE_RECURSE ${ENGINE})
file(MAKE_DIRECTORY ${ENGINE})
file(GLOB engine_files ${BUILT_ENGINE}/*)
file(COPY ${engine_files} DESTINATION ${ENGINE})
set(scratch ${ENGINE}-scratch)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
# The specimen card front of the camera loop, with its identity number beside it, kept out of the scratch folder
# (the test starts the engine there to see it refused).
set(card ${ENGINE}-card)
file(REMOVE_RECURSE ${card})
file(MAKE_DIRECTORY ${card})
execute_process(COMMAND ${CARDGEN} --engine ${BUILT_ENGINE} --front ${card}/front.png --seed 35 RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
    message(FATAL_ERROR "idcardgen failed: ${drawn}")
endif()
# File names beyond ASCII need a UTF-8 locale in the Java VM.
set(ENV{LC_ALL} C.UTF-8)
if(SANITIZE)
    # A sanitised library inside the Java VM needs the sanitizer runtimes loaded first; the VM's own memory
    # handling is not the library's to report.
    execute_process(COMMAND gcc -print-file-name=libasan.so OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND gcc -print-file-name=libubsan.so OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(ENV{LD_PRELOAD} "${asan}:${ubsan}")
    set(ENV{ASAN_OPTIONS} "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:abort_on_error=1")
endif()
execute_process(
    COMMAND ${JAVA} -Xss4m -Djava.library.path=${LIBDIR} -cp ${LIBDIR}/idcard.jar:${LIBDIR}/idcard_java_test.jar
        IDCardAPITest ${ENGINE} ${SAMPLE} ${scratch} ${ENGINE}-card/front.png
    WORKING_DIRECTORY ${ENGINE}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "IDCardAPITest failed: ${result}")
endif()
