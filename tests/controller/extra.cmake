# The SVM classification tests train their models with the SVM tool's core.
target_link_libraries(${target} PRIVATE svmtrain)
# The source-type test reads the copy models the build trains and draws cards with their renderer.
target_link_libraries(${target} PRIVATE copyrender)
add_dependencies(${target} copymodels_files)
# The identity-card tests read specimen cards drawn by the card renderer.
target_link_libraries(${target} PRIVATE idcardgen)
# The phone-photo corner tests draw their photos with the card generator, where it is built.
if(TARGET cardgen)
    target_link_libraries(${target} PRIVATE cardgen)
endif()
# The identity-card scene tests photograph coloured cards in scenes, where the phone-photo generator is built.
if(TARGET idcardscene)
    target_link_libraries(${target} PRIVATE idcardscene)
endif()
# The number-line tests draw the number line with the document renderer of idcard-render.
target_link_libraries(${target} PRIVATE idcardrender)
# The MRZ recogniser and passport page route tests draw photographed documents with the MRZ document generator
# (not built in a cross build, where those tests reach OpenCV's codecs and are left out).
if(TARGET mrzgen)
    target_link_libraries(${target} PRIVATE mrzgen)
endif()
# The regional-card tests read the Thai card's orientation model the build trains.
add_dependencies(${target} thai_turn_model)
