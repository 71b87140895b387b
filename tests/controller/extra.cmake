# The SVM classification tests train their models with the SVM tool's core.
target_link_libraries(${target} PRIVATE svmtrain)
