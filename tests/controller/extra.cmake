# The engine builds preprocessing units by type code from template XML; their families register themselves from
# objects nothing else references, so the whole library goes in ahead of the ordinary link line (as for the
# templates tests).
target_link_options(${target} PRIVATE "LINKER:--whole-archive,$<TARGET_FILE:idcard_core>,--no-whole-archive")
# The SVM classification tests train their models with the SVM tool's core.
target_link_libraries(${target} PRIVATE svmtrain)
# The source-type test reads the copy models the build trains and draws cards with their renderer.
target_link_libraries(${target} PRIVATE copyrender)
add_dependencies(${target} copymodels_files)
# The identity-card tests read specimen cards drawn by the card renderer.
target_link_libraries(${target} PRIVATE idcardgen)
