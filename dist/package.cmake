# The Debian package (make package): vxcollect in /usr/bin, the program folder in /usr/lib/vantorix, where Debian puts a program's
# own executables and the files they read beside them (/opt is left to software that is not packaged), the
# commands vantorix and vxplot on the PATH as links into it, the manual pages, and the README, the examples
# (a network description, a sensor set, an alert command), the copyright file and changelog where Debian keeps
# them. The rules belong to their own install component, so `make install` (the
# default component) is untouched; CPack installs only this one, under /usr.

set(VANTORIX_PACKAGE_VERSION 92.2.c)
set(VANTORIX_PACKAGE_FOLDER lib/vantorix)
set(VANTORIX_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package-files)

# Manual pages and the changelog are installed compressed, with no name or time in the header (gzip -n),
# so the same sources always give the same package.
find_program(VANTORIX_GZIP gzip REQUIRED)
set(VANTORIX_PACKAGE_COMPRESSED)
foreach(pair "dist/vantorix.1;vantorix.1.gz" "dist/vxplot.1;vxplot.1.gz" "dist/vxcollect.1;vxcollect.1.gz"
             "dist/vantorix-description.5;vantorix-description.5.gz" "dist/debian/changelog;changelog.Debian.gz")
  list(GET pair 0 source)
  list(GET pair 1 target)
  add_custom_command(OUTPUT ${VANTORIX_PACKAGE_STAGE}/${target}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VANTORIX_PACKAGE_STAGE}
    COMMAND sh -c "${VANTORIX_GZIP} -9n -c '${PROJECT_SOURCE_DIR}/${source}' > '${VANTORIX_PACKAGE_STAGE}/${target}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND VANTORIX_PACKAGE_COMPRESSED ${VANTORIX_PACKAGE_STAGE}/${target})
endforeach()
add_custom_target(vantorix_package_files ALL DEPENDS ${VANTORIX_PACKAGE_COMPRESSED})

# The links of the PATH, relative so that they hold wherever the package's tree is unpacked.
foreach(tool vantorix vxplot)
  file(MAKE_DIRECTORY ${VANTORIX_PACKAGE_STAGE}/bin)
  file(CREATE_LINK ../${VANTORIX_PACKAGE_FOLDER}/bin/${tool} ${VANTORIX_PACKAGE_STAGE}/bin/${tool} SYMBOLIC)
endforeach()

set(component COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS vantorix vxplot RUNTIME DESTINATION ${VANTORIX_PACKAGE_FOLDER} ${component})
install(FILES ${VANTORIX_HOME}/VANTORIX.MNU ${VANTORIX_HOME}/VANTORIX.HLP
        DESTINATION ${VANTORIX_PACKAGE_FOLDER} ${component})
install(PROGRAMS dist/vantorix.sh DESTINATION ${VANTORIX_PACKAGE_FOLDER}/bin RENAME vantorix ${component})
install(PROGRAMS dist/vantorix.sh DESTINATION ${VANTORIX_PACKAGE_FOLDER}/bin RENAME vxplot ${component})
install(FILES ${VANTORIX_PACKAGE_STAGE}/bin/vantorix ${VANTORIX_PACKAGE_STAGE}/bin/vxplot DESTINATION bin ${component})
# vxcollect keeps nothing beside itself: it goes straight onto the PATH.
install(TARGETS vxcollect RUNTIME DESTINATION bin ${component})
install(FILES ${VANTORIX_PACKAGE_STAGE}/vantorix.1.gz ${VANTORIX_PACKAGE_STAGE}/vxplot.1.gz
        ${VANTORIX_PACKAGE_STAGE}/vxcollect.1.gz DESTINATION share/man/man1 ${component})
install(FILES ${VANTORIX_PACKAGE_STAGE}/vantorix-description.5.gz DESTINATION share/man/man5 ${component})
install(FILES dist/debian/copyright ${VANTORIX_PACKAGE_STAGE}/changelog.Debian.gz README.md
        DESTINATION share/doc/vantorix ${component})
install(FILES data/network.toml dist/examples/SENSORS.CFG dist/examples/collect.toml dist/examples/vxcollect.service
        DESTINATION share/doc/vantorix/examples ${component})
install(PROGRAMS dist/examples/alert-log DESTINATION share/doc/vantorix/examples ${component})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorix)
set(CPACK_PACKAGE_VERSION ${VANTORIX_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "VANTORIX maintainers <maintainers@vantorix.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen text-mode monitor for file servers")
# The extended description, which CPack indents under the summary.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "For each file server it shows the connections in use, the CPU utilization
and the volumes' free directory entries and disk space, under green, yellow
and red status strips. Six sensor commands run every sample interval and
show their exit codes as coloured bars; the figures can be recorded to daily
files and drawn with vxplot. Without a network it runs in demo mode.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "monitoring-plugins-basic, gnuplot-nox")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};vantorix;deb;/")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
