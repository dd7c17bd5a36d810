# Run by CPack between the install into its staging tree and the packing, after the programs'
# symbols are stripped (CPACK_STRIP_FILES): their .comment and .note sections go as well, as
# Debian's dh_strip removes them. They hold only the compilers' version strings.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
        continue()
    endif()
    file(READ "${file}" magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")  # an ELF file
        execute_process(COMMAND "${CPACK_KARTOLINO_STRIP}" --remove-section=.comment
                                --remove-section=.note "${file}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
