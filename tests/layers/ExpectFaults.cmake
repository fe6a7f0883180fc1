# cmake -DCHECK=<CheckLayers.cmake> -DTREE=<dir> -P ExpectFaults.cmake
# Runs the layer check over a tree with known wrong-way uses (TREE/links.txt for its link lists)
# and passes only when the check fails naming exactly those in TREE/expected.txt.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TREE} -DLINKS=${TREE}/links.txt -P ${CHECK}
                RESULT_VARIABLE rc ERROR_VARIABLE output OUTPUT_VARIABLE ignored)
if(rc EQUAL 0)
    message(FATAL_ERROR "The check passed a tree with wrong-way uses:\n${output}")
endif()
string(REGEX MATCHALL "[^\n]* (includes|links) [^\n]*" found "${output}")
list(SORT found)
file(STRINGS ${TREE}/expected.txt expected)
list(SORT expected)
if(NOT found STREQUAL expected)
    string(REPLACE ";" "\n" found "${found}")
    string(REPLACE ";" "\n" expected "${expected}")
    message(FATAL_ERROR "The check named:\n${found}\nbut the tree has:\n${expected}")
endif()
