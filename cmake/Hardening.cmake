# Debian's hardening flags, as `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives
# them on Debian 12, for every optimised build (the release build that ./run and ./test make,
# and with it the package that cpack makes from it): the stack protector, format checks,
# _FORTIFY_SOURCE (the checked variants of memcpy, read and the like) and a read-only
# relocation table bound at start (RELRO and BIND_NOW). Debian's compiler links PIE already.
# The optimisation and debugging flags stay the build type's; -ffile-prefix-map is left out,
# as the tests find their fixtures by __FILE__ and the package's programs are stripped.
#
# Not with the sanitizers (KARTOLINO_SANITIZE, KARTOLINO_SANITIZE_THREADS, and the fuzz
# targets' KARTOLINO_FUZZ): they
# replace the checked functions with their own. Not in a Debug build: _FORTIFY_SOURCE needs
# optimisation.
option(KARTOLINO_HARDENING "Build optimised builds with Debian's hardening flags" ON)
if(KARTOLINO_HARDENING AND NOT KARTOLINO_SANITIZE AND NOT KARTOLINO_SANITIZE_THREADS
   AND NOT KARTOLINO_FUZZ)
    set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
    add_compile_options("$<${optimised}:-fstack-protector-strong;-Wformat;-Werror=format-security>"
                        "$<${optimised}:-Wdate-time;-D_FORTIFY_SOURCE=2>")
    add_link_options("$<${optimised}:-Wl,-z,relro;-Wl,-z,now>")
endif()
