# The Java host test: compiled against idcard.jar and run by CTest with the library path of the build.
find_package(Java REQUIRED COMPONENTS Runtime Development)
include(UseJava)
target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(${target} idcard)
add_jar(idcard_java_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/java/IDCardAPITest.java
    INCLUDE_JARS idcard_java
    OUTPUT_DIR ${CMAKE_BINARY_DIR}/lib)
# A scratch engine directory of the build; start-up is expected to succeed once the light classifier is built.
set(IDCARD_JAVA_ENGINE ${CMAKE_BINARY_DIR}/tests-api-engine)
if(EXISTS ${CMAKE_SOURCE_DIR}/src/classify/ClassifierLight.h AND EXISTS ${CMAKE_SOURCE_DIR}/data/engine/ZEVClassifier.xml)
    set(IDCARD_JAVA_STARTS_UP 1)
else()
    set(IDCARD_JAVA_STARTS_UP 0)
endif()
add_test(NAME IDCardAPI.java
    COMMAND ${CMAKE_COMMAND} -DENGINE=${IDCARD_JAVA_ENGINE} -DSOURCE=${CMAKE_SOURCE_DIR}
        -DJAVA=${Java_JAVA_EXECUTABLE} -DLIBDIR=${CMAKE_BINARY_DIR}/lib
        -DSAMPLE=${CMAKE_SOURCE_DIR}/data/samples/id-che.jpg -DSTARTS_UP=${IDCARD_JAVA_STARTS_UP}
        -DSANITIZE=${IDCARD_SANITIZE}
        -P ${CMAKE_CURRENT_LIST_DIR}/java/RunJavaTest.cmake)
