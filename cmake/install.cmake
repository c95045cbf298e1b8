# What `cmake --install` puts where (GNU layout, the show in games/), and the Debian
# package made of it.
#
# The show is entertainment from the DOS demo days (intro, music, credits, a gag page),
# not a viewer for the user's own pictures: it goes where Debian puts games and demos.
# Section games, the two programs in /usr/games, the man page in section 6 and the
# desktop category Game all say the same. kw3pack, the archive tool for authors of
# their own shows, is no game: /usr/bin and section 1.
set(KW3_INSTALL_GAMESDIR games CACHE PATH "where kw3report and kw3sim go, below the prefix")
set(KW3_MAINTAINER "KW3 Report maintainers <maintainers@users.noreply.c-seed-41031746.example>"
    CACHE STRING "the Debian package's maintainer")
set(KW3_HOMEPAGE "https://kw3report.c-seed-41031746.example"
    CACHE STRING "the project's home page, named in the package and the AppStream entry")

# The programs find their data as ../share/kw3report from their own folder; that holds for
# the games folder only where it is a sibling of bin/.
file(RELATIVE_PATH kw3_from_games ${CMAKE_INSTALL_PREFIX}/${KW3_INSTALL_GAMESDIR}
     ${CMAKE_INSTALL_FULL_DATAROOTDIR})
if(NOT kw3_from_games STREQUAL KW3_DATAROOT_FROM_BINDIR)
    message(FATAL_ERROR "KW3_INSTALL_GAMESDIR (${KW3_INSTALL_GAMESDIR}) must lie beside "
                        "CMAKE_INSTALL_BINDIR (${CMAKE_INSTALL_BINDIR})")
endif()

install(TARGETS kw3report kw3sim RUNTIME DESTINATION ${KW3_INSTALL_GAMESDIR})
if(TARGET kw3pack)
    install(TARGETS kw3pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(KW3_CONTENT AND TARGET content)
    install(FILES ${CMAKE_BINARY_DIR}/kw3.pak ${CMAKE_BINARY_DIR}/kw3.paq
            DESTINATION ${CMAKE_INSTALL_DATADIR}/kw3report)
endif()
if(TARGET icons)
    install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
endif()
# Gzipped, as Debian wants them; kw3sim.6 is a ".so" link to the show's page.
install(FILES ${CMAKE_BINARY_DIR}/man/kw3report.6.gz ${CMAKE_BINARY_DIR}/man/kw3sim.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/man/kw3pack.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.kw3report.kw3report.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${CMAKE_SOURCE_DIR}/data/org.kw3report.kw3report.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/org.kw3report.kw3report.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/org.kw3report.kw3report.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The documentation folder: the licences (copyright in Debian's machine-readable form,
# naming the program's licence and the fonts'), the changelog and the README.
find_program(KW3_GZIP NAMES gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND ${KW3_GZIP} -9n -c ${CMAKE_SOURCE_DIR}/data/changelog >
                           ${CMAKE_BINARY_DIR}/changelog.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog)
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/data/FONT-NOTICE
              ${CMAKE_SOURCE_DIR}/data/copyright ${CMAKE_SOURCE_DIR}/README.md
              ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The package's own notes to lintian, each tag with its reason.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    install(FILES ${CMAKE_SOURCE_DIR}/data/lintian-overrides
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME kw3report)
endif()

# make package: a .deb whose dependencies dpkg-shlibdeps reads off the installed programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kw3report)
set(CPACK_PACKAGE_VENDOR "the KW3 Report developers")
set(CPACK_PACKAGE_CONTACT "${KW3_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KW3_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KW3_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multimedia report: 65 photographs, tracker music, intro and credits")
# Lines of at most 80 characters: the package's description is shown as it is written.
set(CPACK_PACKAGE_DESCRIPTION "A show of 65 photographs with headings and captions, tracker
music that follows the chapters and cross-fades between songs, an animated
intro, scrolling credits and a small gag page, from the DOS days, on an
emulated PC over SDL2.
.
kw3sim runs the same show on a simulated, headless PC with a virtual clock,
for tests and videos; kw3pack makes, lists, unpacks and checks its archives.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# kw3pack build paints a report's words with the DejaVu fonts it was built against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
