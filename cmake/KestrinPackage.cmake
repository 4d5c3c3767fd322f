# The Debian package kestrin_<version>_amd64.deb, made by CPack's DEB generator from the install
# rules of the whole tree (scripts/package). The programs carry the paths of their installation,
# so the build that makes the package is configured for /usr (the "package" preset).

if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "The Debian package is built for the prefix /usr "
                      "(cmake --preset package), not ${CMAKE_INSTALL_PREFIX}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kestrin developers")
set(CPACK_PACKAGE_CONTACT "${KESTRIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The configuration goes to /etc and the unit to /lib whatever the prefix: install through DESTDIR
# into the package's tree, never onto this machine.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack indents every line after the first and turns an empty line into the paragraph mark.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "watch over the devices on a site's switching hubs
Kestrin watches the local network of a site. Its engine, holdvane, runs as
a system service: it finds every device on the networks of the site's
switching hubs, learns over SNMP which hub port each one hangs on,
classifies it, keeps its history, watches servers and hosts, and reports by
mail every device missing from the site's white list.

The manager, quenlo, is a desktop program for the members of the group
kestrin: it registers search groups and hubs, runs searches, browses hubs,
devices, alerts and history, and draws each hub's port map, from which a
port can be switched on or off.")
# Library dependencies come from the programs themselves (dpkg-shlibdeps). Beside them: the
# vendor list (oui.txt), sysusers and tmpfiles for the group and folders, and the Qt platform
# plugins without which the manager cannot open a window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ieee-data, systemd, qt6-qpa-plugins")
# The manager's texts are Japanese; the engine's service is started by the group through polkit.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, polkitd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
