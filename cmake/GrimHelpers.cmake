# Shared helpers for the per-folder build files.

# grim_glob(<var> <dir>...): the .cpp files directly inside each folder.
function(grim_glob var)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
        list(APPEND files ${found})
    endforeach()
    list(SORT files)
    set(${var} ${files} PARENT_SCOPE)
endfunction()

# grim_library(<name> SOURCES ... DEPS ...): a static library rooted at the project folder,
# or an interface library while a layer has no sources yet.
function(grim_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    if(ARG_SOURCES)
        add_library(${name} STATIC ${ARG_SOURCES})
        target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    endif()
endfunction()
