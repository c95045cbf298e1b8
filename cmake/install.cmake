# What `cmake --install` puts where (GNU layout), and the Debian package made of it.
install(TARGETS kw3report kw3sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
# kw3sim is the same program on a simulated PC and shares the show's page.
install(FILES ${CMAKE_BINARY_DIR}/man/kw3report.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/man/kw3report.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
        RENAME kw3sim.6)
install(FILES ${CMAKE_BINARY_DIR}/man/kw3pack.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.kw3report.kw3report.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/org.kw3report.kw3report.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/data/FONT-NOTICE
              ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# make package: a .deb whose dependencies dpkg-shlibdeps reads off the installed programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kw3report)
set(CPACK_PACKAGE_VENDOR "the KW3 Report developers")
set(CPACK_PACKAGE_CONTACT "KW3 Report developers <kw3report@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multimedia report: 65 photographs, tracker music, intro and credits")
set(CPACK_PACKAGE_DESCRIPTION "A show of 65 photographs with headings and captions, tracker \
music that follows the chapters and cross-fades between songs, an animated intro, scrolling \
credits and a small gag page, from the DOS days, on an emulated PC over SDL2.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
