# The Java host test: compiled against idcard.jar and run by CTest with the library path of the build. The export
# table test opens the built libidcard.so and starts it up on the build's engine directory.
find_package(Java REQUIRED COMPONENTS Runtime Development)
include(UseJava)
target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(${target} idcard engine_data)
# The C host test draws its specimen card with the card renderer; the Java test reads one the idcardgen tool writes.
target_link_libraries(${target} PRIVATE idcardgen)
# The JVM is the build machine's: a cross build's library cannot be loaded into it, so the Java test is not made.
if(CMAKE_CROSSCOMPILING)
    return()
endif()
add_dependencies(${target} idcardgen_cli)
add_jar(idcard_java_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/java/IDCardAPITest.java
    INCLUDE_JARS idcard_java
    OUTPUT_DIR ${CMAKE_BINARY_DIR}/lib)
add_test(NAME IDCardAPI.java
    COMMAND ${CMAKE_COMMAND} -DENGINE=${CMAKE_BINARY_DIR}/tests-api-engine -DBUILT_ENGINE=${CMAKE_BINARY_DIR}/engine
        -DJAVA=${Java_JAVA_EXECUTABLE} -DLIBDIR=${CMAKE_BINARY_DIR}/lib -DCARDGEN=$<TARGET_FILE:idcardgen_cli>
        -DSAMPLE=${CMAKE_SOURCE_DIR}/data/samples/id-che.jpg -DSANITIZE=${IDCARD_SANITIZE}
        -P ${CMAKE_CURRENT_LIST_DIR}/java/RunJavaTest.cmake)
