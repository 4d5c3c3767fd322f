# The Debian packages kestrin_<version>_amd64.deb (the engine) and
# kestrin-manager_<version>_amd64.deb (the manager), made by CPack's DEB generator from the install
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

# Two packages from the one tree, one per install component, so that each machine takes what it
# runs: "kestrin", the engine with its helpers, unit and data (a headless server needs no Qt), and
# "kestrin-manager", the desktop program, which needs the engine of its own version.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL engine manager)
set(CPACK_DEBIAN_ENGINE_PACKAGE_NAME kestrin)
set(CPACK_DEBIAN_MANAGER_PACKAGE_NAME kestrin-manager)
set(CPACK_DEBIAN_PACKAGE_SOURCE kestrin)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack indents every line after the first and turns an empty line into the paragraph mark.
set(CPACK_DEBIAN_ENGINE_DESCRIPTION
    "watch over the devices on a site's switching hubs (engine)
Kestrin watches the local network of a site. Its engine, holdvane, runs as
a system service: it finds every device on the networks of the site's
switching hubs, learns over SNMP which hub port each one hangs on,
classifies it, keeps its history, watches servers and hosts, and reports by
mail every device missing from the site's white list.

This package holds the engine, its mailer and server-information helper,
its service unit, folders and configuration. The manager, a desktop
program, is in the package kestrin-manager.")
set(CPACK_DEBIAN_MANAGER_DESCRIPTION
    "watch over the devices on a site's switching hubs (manager)
Kestrin watches the local network of a site. Its manager, quenlo, is a
desktop program for the members of the group kestrin: it registers search
groups and hubs, runs searches, browses hubs, devices, alerts and history,
and draws each hub's port map, from which a port can be switched on or off.

The manager works with the engine on the same machine, in the package
kestrin.")
# Library dependencies come from the programs themselves (dpkg-shlibdeps). Beside them, the
# engine's: the vendor list (oui.txt), sysusers and tmpfiles for the group and folders (systemd,
# or their standalone packages on a machine without it).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENGINE_PACKAGE_DEPENDS "ieee-data, systemd-sysusers, systemd-tmpfiles")
# The manager's: the engine of its own version, which it watches, starts and shares its files with
# (a manager beside an engine of another version would read and write those files in another
# form), the Qt platform plugins without which it opens no window, and a Japanese font for its
# texts (without one every label is empty boxes). So apt upgrades the engine with it, or refuses
# it, where the manager alone over an earlier engine would have removed that engine; the engine's
# package makes the group and the folders.
set(CPACK_DEBIAN_MANAGER_PACKAGE_DEPENDS
    "kestrin (= ${PROJECT_VERSION}), qt6-qpa-plugins, \
fonts-noto-cjk | fonts-ipafont-gothic | fonts-ipaexfont-gothic | fonts-vlgothic")
set(CPACK_DEBIAN_MANAGER_PACKAGE_RECOMMENDS polkitd)
# Up to 0.1.0 one package "kestrin" held the engine and the manager; the manager's files moved to
# kestrin-manager in the first version made as two packages. It takes them over from an earlier
# kestrin and cannot stand beside one.
set(KESTRIN_FIRST_SPLIT_VERSION 0.2.0)
set(CPACK_DEBIAN_MANAGER_PACKAGE_BREAKS "kestrin (<< ${KESTRIN_FIRST_SPLIT_VERSION})")
set(CPACK_DEBIAN_MANAGER_PACKAGE_REPLACES "kestrin (<< ${KESTRIN_FIRST_SPLIT_VERSION})")
# A manager of an earlier version needs no engine of its own version (those of 0.1.0 only
# recommended it), so the engine's package breaks it: apt upgrades it with the engine, or removes
# it and says so, where it stayed beside a newer engine. The engine's package suggests the
# manager: apt names it when kestrin is upgraded from the single package, and knows its name after
# both were removed (apt purge kestrin kestrin-manager).
set(CPACK_DEBIAN_ENGINE_PACKAGE_BREAKS "kestrin-manager (<< ${PROJECT_VERSION})")
set(CPACK_DEBIAN_ENGINE_PACKAGE_SUGGESTS kestrin-manager)
set(CPACK_DEBIAN_ENGINE_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/engine/conffiles
    ${PROJECT_SOURCE_DIR}/packaging/debian/engine/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/engine/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/engine/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
