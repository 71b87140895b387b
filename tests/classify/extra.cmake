# Eigen is the reference for the matrix arithmetic (test-only).
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(${target} PRIVATE Eigen3::Eigen)
# The classifier tests render pages and text lines with the trainer's glyph library, read with the dictionaries
# the build trains into the engine directory, and open the shared library for its exports.
target_link_libraries(${target} PRIVATE dictgen_render docpages_render ${CMAKE_DL_LIBS})
add_dependencies(${target} dictgen_dicts engine_data idcard pcamodel_file completedetect_files)

# What bench/bench_classifier.cpp needs beyond the common benchmark libraries: the same page generator.
add_library(bench_classifier_deps INTERFACE)
target_link_libraries(bench_classifier_deps INTERFACE dictgen_render docpages_render idcard_core)
target_include_directories(bench_classifier_deps INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(bench_classifier_deps INTERFACE IDCARD_BINARY_DIR="${CMAKE_BINARY_DIR}")

# The PCA and SVM tests compare with Debian's Python and numpy (model files) and libsvm-tools (svm-scale,
# svm-predict).
find_program(IDCARD_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(IDCARD_SVM_SCALE svm-scale REQUIRED)
find_program(IDCARD_SVM_PREDICT svm-predict REQUIRED)
target_compile_definitions(${target} PRIVATE IDCARD_PYTHON3="${IDCARD_DEBIAN_PYTHON3}"
    IDCARD_SVM_SCALE="${IDCARD_SVM_SCALE}" IDCARD_SVM_PREDICT="${IDCARD_SVM_PREDICT}")
# The SVM tests train their models with the SVM tool's core.
target_link_libraries(${target} PRIVATE svmtrain)
# The copy-model tests draw unseen cards and copies with the renderer the build trains the models on.
target_link_libraries(${target} PRIVATE copyrender)
add_dependencies(${target} copymodels_files)
