# Build steps for the page scripts and the executable's package-format stamp.

# Reads the project's spellings from naming.h into NAMING_<name> variables, so that
# the page scripts are filled from the same single definition as the C++ code.
function(kole_read_naming header)
    file(STRINGS "${header}" lines REGEX "^inline constexpr std::string_view [a-z0-9_]+ = \".*\";$")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^inline constexpr std::string_view ([a-z0-9_]+) = \"(.*)\";$" "\\1" name "${line}")
        string(REGEX REPLACE "^inline constexpr std::string_view ([a-z0-9_]+) = \"(.*)\";$" "\\2" value "${line}")
        set(NAMING_${name} "${value}" PARENT_SCOPE)
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
endfunction()

# Embeds each page script (call kole_read_naming first) as a byte array in a library named `target`;
# the shell's own pages (.html) are embedded the same way.
# In a script, @NAMING_<name>@ stands for the spelling <name> of naming.h and
# @PROJECT_VERSION@ for the project version; everything else is kept as written.
# The generated header <kole/embedded_scripts.h> declares one std::string_view per
# script in namespace kole::scripts, named after the file (dashes become underscores).
function(kole_embed_scripts target)
    cmake_parse_arguments(ARG "" "" "SCRIPTS_GLOBS" ${ARGN})
    file(GLOB scripts CONFIGURE_DEPENDS ${ARG_SCRIPTS_GLOBS})
    list(SORT scripts)

    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/kole")
    set(header "// Generated from the page scripts; do not edit.\n#pragma once\n#include <string_view>\nnamespace kole::scripts {\n")
    set(source "// Generated from the page scripts; do not edit.\n#include \"kole/embedded_scripts.h\"\nnamespace kole::scripts {\n")
    foreach(script IN LISTS scripts)
        get_filename_component(stem "${script}" NAME_WE)
        get_filename_component(extension "${script}" LAST_EXT)
        string(REPLACE "-" "_" name "${stem}")
        configure_file("${script}" "${out_dir}/scripts/${stem}${extension}" @ONLY)
        file(READ "${out_dir}/scripts/${stem}${extension}" hex HEX)
        string(LENGTH "${hex}" hex_length)
        math(EXPR size "${hex_length} / 2")
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
        string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
        string(APPEND header "extern const std::string_view ${name};\n")
        string(APPEND source "namespace { const unsigned char ${name}_bytes[] = {\n${bytes}0x00}; }\n")
        string(APPEND source "const std::string_view ${name}{reinterpret_cast<const char*>(${name}_bytes), ${size}};\n")
    endforeach()
    string(APPEND header "}  // namespace kole::scripts\n")
    string(APPEND source "}  // namespace kole::scripts\n")
    file(CONFIGURE OUTPUT "${out_dir}/embedded_scripts.h" CONTENT "${header}" @ONLY)
    file(CONFIGURE OUTPUT "${out_dir}/embedded_scripts.cpp" CONTENT "${source}" @ONLY)

    add_library(${target} STATIC "${out_dir}/embedded_scripts.cpp")
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_BINARY_DIR}/generated")
endfunction()

# Overwrites the package-format code in a finished executable, as the installer
# build step does; `code` is one of DEB, RPM, APP, MSI, NSS.
function(kole_stamp_bundle_type target code)
    if(CMAKE_CROSSCOMPILING)
        kole_host_stamp_tool(stamp)
        add_dependencies(${target} kole_stamp_host)
    else()
        if(NOT TARGET kole_stamp)
            add_executable(kole_stamp tools/stamp_bundle_type.cpp)
        endif()
        set(stamp kole_stamp)
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${stamp} "$<TARGET_FILE:${target}>" "${NAMING_bundle_stamp_prefix}" "${code}"
        COMMENT "Stamping ${target} with package format ${code}")
endfunction()
