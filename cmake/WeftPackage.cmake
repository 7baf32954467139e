# The Debian package of both programs, made by CPack from the install rules:
#   cpack -G DEB --config BUILD/CPackConfig.cmake    (scripts/package.sh does it)
# It holds what `cmake --install` puts under /usr: spinvue and weftgen, the
# man pages, the bash completion, the sample scenes and gallery, and README
# with docs/ under share/doc/weft. dpkg-shlibdeps (package dpkg-dev) reads
# the programs' libraries and fills in the run-time dependencies (SDL2,
# libpng, giflib, zlib and the C++ run time) with the versions of the system
# it is built on.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME weft)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the weft project")
set(CPACK_PACKAGE_CONTACT "weft developers <weft@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "parametric surfaces as tumbling wire-frames (spinvue, weftgen)")
# The lines after the summary; CPack indents them and marks the empty line.
set(CPACK_PACKAGE_DESCRIPTION
    "weftgen asks for a parametric surface (three expressions in two variables,
their ranges, how finely to divide them, two colours) in a short console
dialogue or takes it in one command line, and writes it as a QMZ scene file.

spinvue loads a QMZ scene and sets it tumbling as a coloured wire-frame in a
window or in a terminal, or exports it as PNG, GIF or SVG.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # weft_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs without their debugging sections, whatever the build type.
set(CPACK_STRIP_FILES ON)
# Only what the install rules name, nothing of the build folder.
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
