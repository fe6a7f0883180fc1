# cmake -DSOURCE_DIR=<tree> -DLINKS=<file> -P CheckLayers.cmake
# Fails when a layer includes a header of, or links a target of, a layer it may not use.
# LINKS holds one line per target: "<layer>|<target>|<linked;items>", written at configure time.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/LayerRules.cmake)

# The layer a path inside the tree belongs to: the longest layer folder it starts with.
function(rv_layer_of path out)
    set(found "")
    foreach(layer IN LISTS RV_LAYERS)
        string(LENGTH "${layer}/" n)
        string(SUBSTRING "${path}" 0 ${n} head)
        string(LENGTH "${found}" best)
        if(head STREQUAL "${layer}/" AND n GREATER best)
            set(found "${layer}")
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(faults "")

# The layers a layer may use, as a text for the fault lines.
function(rv_allowed layer out)
    list(JOIN RV_USES_${layer} " " allowed)
    if(NOT allowed)
        set(allowed "no other layer")
    endif()
    set(${out} "${allowed}" PARENT_SCOPE)
endfunction()

foreach(layer IN LISTS RV_LAYERS)
    file(GLOB sources LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
         "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
            rv_layer_of("${header}" used)
            if(used AND NOT used STREQUAL layer AND NOT used IN_LIST RV_USES_${layer})
                rv_allowed("${layer}" allowed)
                string(APPEND faults
                       "${source} includes ${header}: ${layer} may use ${allowed}\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(LINKS)
    file(STRINGS "${LINKS}" entries)
    # Which layer each target of the tree is in, then what each one links.
    foreach(entry IN LISTS entries)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 layer)
        list(GET fields 1 target)
        set(layer_of_${target} "${layer}")
    endforeach()
    foreach(entry IN LISTS entries)
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 layer)
        list(GET fields 1 target)
        list(SUBLIST fields 2 -1 linked)
        foreach(item IN LISTS linked)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
            if(NOT DEFINED layer_of_${item})
                continue()
            endif()
            set(used "${layer_of_${item}}")
            if(NOT used STREQUAL layer AND NOT used IN_LIST RV_USES_${layer})
                rv_allowed("${layer}" allowed)
                string(APPEND faults
                       "${target} (${layer}) links ${item} (${used}): ${layer} may use ${allowed}\n")
            endif()
        endforeach()
    endforeach()
endif()

if(faults)
    # One unwrapped line per fault, then the failure.
    message(NOTICE "${faults}")
    message(FATAL_ERROR "A layer uses a layer it may not use (the lines above)")
endif()
message(STATUS "Every layer uses only the layers below it")
