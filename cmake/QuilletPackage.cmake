# The Debian package (scripts/package runs cpack): both programs, the painting
# module, the desktop entry, the icon, the thumbnailer, the metainfo, the
# manual pages and the completion, as cmake --install puts them under /usr.
# Depends comes from the shared libraries the files link (dpkg-shlibdeps);
# scripts/package sets the version from the version note of the built
# program.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quillet developers <quillet@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for single mail message files (.eml)")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillet shows one Internet mail message file: subject, sender, date,\n\
attachments, the body (plain text or HTML turned into text) and the pictures.\n\
quillet-cat prints the same view in a terminal, as PDF, PNG or JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# Opened at run time, not linked: GIO (the trash, the desktop's programs) and
# the file types and icons the attachment lines show.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libglib2.0-0, shared-mime-info, hicolor-icon-theme")
include(CPack)
