# rv_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# Builds one test executable and registers it with CTest; widget tests run offscreen.
function(rv_add_test)
    cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
    target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RV_SOURCE_DIR=${PROJECT_SOURCE_DIR};RV_BINARY_DIR=${PROJECT_BINARY_DIR};ASAN_OPTIONS=detect_leaks=0;UBSAN_OPTIONS=print_stacktrace=1"
        TIMEOUT 600)
endfunction()

# rv_add_library(<name> <STATIC sources...>) with the project root on the include path.
function(rv_add_library name)
    add_library(${name} STATIC ${ARGN})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# rv_add_script_test(NAME <name> SCRIPT <file.cmake> [DEFINES <VAR=value>...])
# Registers a test that runs a CMake script in script mode; a FATAL_ERROR in it fails the test.
function(rv_add_script_test)
    cmake_parse_arguments(ARG "" "NAME;SCRIPT" "DEFINES" ${ARGN})
    set(defines "")
    foreach(define IN LISTS ARG_DEFINES)
        list(APPEND defines "-D${define}")
    endforeach()
    add_test(NAME ${ARG_NAME} COMMAND ${CMAKE_COMMAND} ${defines} -P ${ARG_SCRIPT})
    set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT 60)
endfunction()

# rv_write_layer_links(<file>)
# Writes "<layer>|<target>|<linked items>" for every target of every layer folder, for the layer
# check to read; called once every layer has been added.
function(rv_write_layer_links file)
    include(${PROJECT_SOURCE_DIR}/cmake/LayerRules.cmake)
    set(text "")
    foreach(layer IN LISTS RV_LAYERS)
        if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${layer}/CMakeLists.txt)
            continue()
        endif()
        get_property(targets DIRECTORY ${PROJECT_SOURCE_DIR}/${layer} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(linked ${target} LINK_LIBRARIES)
            if(NOT linked)
                set(linked "")
            endif()
            string(APPEND text "${layer}|${target}|${linked}\n")
        endforeach()
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()
