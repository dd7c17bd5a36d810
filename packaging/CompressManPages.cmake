# Run by CPack between the install into its staging tree and the packing: every manual page,
# whichever install rule put it there, compressed with gzip -9n as Debian keeps them. A page
# that is a symbolic link becomes a link to the compressed page.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS files)
    if(NOT file MATCHES "/share/man/" OR file MATCHES "\\.gz$")
        continue()
    endif()
    if(IS_SYMLINK "${file}")
        file(READ_SYMLINK "${file}" target)
        file(REMOVE "${file}")
        file(CREATE_LINK "${target}.gz" "${file}.gz" SYMBOLIC)
    else()
        execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
