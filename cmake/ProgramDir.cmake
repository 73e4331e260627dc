# The build assembles a runnable program directory: the program, its libraries
# (found through an $ORIGIN run path), the plug-ins in MarkTools/, the platform
# stand-ins and the default settings from resources/programdir/.
set(ORBISK_PROGRAM_DIR ${CMAKE_BINARY_DIR}/Orbisk)
set(ORBISK_PLUGIN_DIR ${ORBISK_PROGRAM_DIR}/MarkTools)
set(ORBISK_RESOURCE_DIR ${CMAKE_SOURCE_DIR}/resources)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${ORBISK_PROGRAM_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${ORBISK_PROGRAM_DIR})
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_WITH_INSTALL_RPATH OFF)

# The folders the program expects to find; the log folder is shipped because
# the log writes into it without creating it.
set(ORBISK_PROGRAM_FOLDERS
    ini MarkFile MarkFile/MultiDocMarkFile MarkTools CustomWindow Language
    Font/TTF Font/SHX Res "日志文件")

add_custom_target(orbisk_programdir ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory
            ${ORBISK_RESOURCE_DIR}/programdir ${ORBISK_PROGRAM_DIR}
    COMMENT "Assembling the program directory")
foreach(folder IN LISTS ORBISK_PROGRAM_FOLDERS)
    add_custom_command(TARGET orbisk_programdir POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${ORBISK_PROGRAM_DIR}/${folder}")
endforeach()

# A library of the program: output into the program directory, run path $ORIGIN.
function(orbisk_program_library target)
    set_target_properties(${target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY ${ORBISK_PROGRAM_DIR}
        BUILD_RPATH "$ORIGIN"
        INSTALL_RPATH "$ORIGIN")
endfunction()

# A tool plug-in: output into MarkTools/, finding the program's libraries one level up.
# The loader names a module after its file ("libLetterine.so" is the module
# Letterine that documents store), so the file is exactly lib<target>.so with
# no version suffix.
function(orbisk_tool_plugin target)
    set_target_properties(${target} PROPERTIES
        PREFIX "lib"
        SUFFIX ".so"
        LIBRARY_OUTPUT_DIRECTORY ${ORBISK_PLUGIN_DIR}
        BUILD_RPATH "$ORIGIN/.."
        INSTALL_RPATH "$ORIGIN/..")
endfunction()

# The public key that update signatures are checked against ("ini/UpdateKey.pem").
# No key is kept in the repository: without -DORBISK_UPDATE_KEY=<file> the
# assembled program verifies, and so installs, no firmware or software update.
set(ORBISK_UPDATE_KEY "" CACHE FILEPATH "Public key (PEM) that update signatures are checked against")
if(ORBISK_UPDATE_KEY)
    add_custom_command(TARGET orbisk_programdir POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy "${ORBISK_UPDATE_KEY}" "${ORBISK_PROGRAM_DIR}/ini/UpdateKey.pem")
endif()
