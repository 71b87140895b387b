# Eigen is the reference for the matrix arithmetic (test-only).
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(${target} PRIVATE Eigen3::Eigen)
