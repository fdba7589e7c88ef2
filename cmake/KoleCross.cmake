# What a cross build for Windows takes from the build machine: header-only libraries
# from its packages (only their own folder goes on the include path, never
# /usr/include, whose C library headers would shadow mingw's) and GoogleTest
# compiled from Debian's sources for the target.

function(kole_host_header_library target header_folder)
    find_path(${target}_HOST_INCLUDE ${header_folder} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT ${target}_HOST_INCLUDE)
        message(FATAL_ERROR "${header_folder} not found in /usr/include; run tools/install-deps.sh")
    endif()
    set(staged "${CMAKE_BINARY_DIR}/host-headers")
    file(MAKE_DIRECTORY "${staged}")
    file(CREATE_LINK "${${target}_HOST_INCLUDE}/${header_folder}" "${staged}/${header_folder}" SYMBOLIC)
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} SYSTEM INTERFACE "${staged}")
endfunction()

function(kole_googletest_from_source)
    set(source /usr/src/googletest)
    if(NOT EXISTS "${source}/CMakeLists.txt")
        message(FATAL_ERROR "GoogleTest sources not found in ${source}; run tools/install-deps.sh --tests")
    endif()
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${source} "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    foreach(library gtest gtest_main gmock gmock_main)
        # GoogleTest's own sources are not held to our warning flags.
        target_compile_options(${library} PRIVATE -w)
        if(NOT TARGET GTest::${library})
            add_library(GTest::${library} ALIAS ${library})
        endif()
    endforeach()
endfunction()

# The package-format stamp tool runs on the build machine, so a cross build compiles
# it with the build machine's compiler.
function(kole_host_stamp_tool out_variable)
    set(tool "${CMAKE_BINARY_DIR}/host-tools/kole_stamp")
    if(NOT TARGET kole_stamp_host)
        find_program(KOLE_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
        add_custom_command(OUTPUT "${tool}"
            COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/host-tools"
            COMMAND ${KOLE_HOST_CXX} -std=c++20 -O2 -o "${tool}" "${PROJECT_SOURCE_DIR}/tools/stamp_bundle_type.cpp"
            DEPENDS "${PROJECT_SOURCE_DIR}/tools/stamp_bundle_type.cpp"
            COMMENT "Building the package-format stamp tool for the build machine")
        add_custom_target(kole_stamp_host DEPENDS "${tool}")
    endif()
    set(${out_variable} "${tool}" PARENT_SCOPE)
endfunction()

# Tests of the Windows build run through wine in a prefix of their own inside the build
# folder, made once by a fixture test. Every wine test holds the "wine" lock: the
# display tests restart the prefix's wine server so that it opens their display.
function(kole_wine_test_setup)
    find_program(KOLE_WINEBOOT wineboot REQUIRED)
    find_program(KOLE_WINESERVER NAMES wineserver PATHS /usr/lib/wine REQUIRED)
    set(prefix "${CMAKE_BINARY_DIR}/wineprefix")
    # No Mono or Gecko installer prompts: the shell needs neither.
    set(KOLE_WINE_ENVIRONMENT "WINEPREFIX=${prefix};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
        PARENT_SCOPE)
    add_test(NAME win32.wineprefix
        COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                sh -c "${KOLE_WINEBOOT} -i && ${KOLE_WINESERVER} -w")
    set_tests_properties(win32.wineprefix PROPERTIES FIXTURES_SETUP wine_prefix RESOURCE_LOCK wine TIMEOUT 600
        LABELS win32)
endfunction()

function(kole_wine_test name)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK wine
        ENVIRONMENT "${KOLE_WINE_ENVIRONMENT}")
endfunction()
