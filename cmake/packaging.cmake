# Installing and uninstalling the programs with their man pages and documents, and
# the Debian package built from the same install rules.
include(GNUInstallDirs)

# Every install rule belongs to one component, so a test can install into a
# scratch folder (cmake --install --component vortane) with a manifest of its
# own, leaving the one of a real `make install` alone.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME vortane)

set(VORTANE_VERSION 2.01)

# The man pages are written in the man macros (doc/NAME.N); the build only
# compresses them into build/doc/, the form installed, as Debian wants. The
# package's changelog is compressed the same way.
set(VORTANE_MAN_PAGES vortane.8 vortcfg.8 vortsim.1)
set(VORTANE_MAN_SOURCES)
set(VORTANE_DOC_OUTPUTS)
foreach(page ${VORTANE_MAN_PAGES} changelog)
  set(src ${PROJECT_SOURCE_DIR}/doc/${page})
  set(out ${PROJECT_BINARY_DIR}/doc/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${src} -DOUT=${out} -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    DEPENDS ${src} ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
    COMMENT "Compressing ${page}")
  list(APPEND VORTANE_DOC_OUTPUTS ${out})
  if(NOT page STREQUAL changelog)
    list(APPEND VORTANE_MAN_SOURCES ${src})
  endif()
endforeach()
add_custom_target(man ALL DEPENDS ${VORTANE_DOC_OUTPUTS})

install(TARGETS vortane vortcfg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/doc/vortane.8.gz ${PROJECT_BINARY_DIR}/doc/vortcfg.8.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/doc/guide.md ${PROJECT_SOURCE_DIR}/doc/design.md
              ${PROJECT_SOURCE_DIR}/doc/hacking.md ${PROJECT_SOURCE_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# vortsim and its page, once its target exists; decided at the end of the
# top-level file, wherever the target is added.
function(vortane_install_vortsim)
  if(TARGET vortsim)
    install(TARGETS vortsim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_BINARY_DIR}/doc/vortsim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
cmake_language(DEFER CALL vortane_install_vortsim)

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${PROJECT_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing what make install installed")

# The Debian package: vortane_2.01_amd64.deb, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortane)
set(CPACK_PACKAGE_VERSION ${VORTANE_VERSION})
set(CPACK_PACKAGE_CONTACT "Vortane maintainers <maintainers@users.noreply.c-seed-ddad205c.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "callback verifier for dial-up bulletin board systems")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "The BBS starts vortane while a new caller is on line. It checks the caller's
voice number, hangs up, dials the caller back through the modem, asks whoever
answers to confirm name and password, and on success raises the caller's
security level in the last-caller record. vortcfg writes its configuration;
vortsim rehearses a run against a simulated modem and caller.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package's install is of the one component, so it writes
# install_manifest_vortane.txt and leaves the manifest of a real `make install`
# (install_manifest.txt, read by `make uninstall`) alone.
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};vortane;vortane;/")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

# The includes of the product files keep to the layers the folders declare.
add_test(NAME Layers.ProductIncludesStandOnTheFoldersBelow
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/layers_test.sh ${PROJECT_SOURCE_DIR})

# Script tests of the pages and the packaging. The install and the package are
# checked in the plain build only, one at a time (both write the component's
# manifest).
add_test(NAME ManPages.RenderWithoutWarnings
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/man_lint.sh ${VORTANE_MAN_SOURCES})
set_tests_properties(ManPages.RenderWithoutWarnings PROPERTIES SKIP_RETURN_CODE 77)
if(NOT VORTANE_SANITIZE)
  add_test(NAME Packaging.InstallIntoDestdirAndUninstall
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install_test.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                   $<TARGET_EXISTS:vortsim>)
  add_test(NAME Packaging.DebianPackage
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package_test.sh ${PROJECT_BINARY_DIR} $<TARGET_EXISTS:vortsim>)
  set_tests_properties(Packaging.InstallIntoDestdirAndUninstall Packaging.DebianPackage
                       PROPERTIES RESOURCE_LOCK install_manifest_vortane)
  set_tests_properties(Packaging.DebianPackage PROPERTIES SKIP_RETURN_CODE 77)
endif()
