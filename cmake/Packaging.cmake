# The Debian package: `cpack -G DEB` in the build directory makes zelvora_<version>_<arch>.deb,
# which installs what `cmake --install` installs, under /usr.
set(ZELVORA_PACKAGE_MAINTAINER "Zelvora maintainers <maintainers@zelvora.example>" CACHE STRING
    "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvel Tollmere")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Encode, encipher and hash a text, and turn it back")
# The extended description, in lines short enough for a terminal (each becomes a line of the
# control file).
set(CPACK_PACKAGE_DESCRIPTION
    "Zelvora turns a text into Base8, Base16, Base32, Base64 (MIME and XX\n\
forms), UUencode, radix digits, URL and UTF-8 percent-encoding, XOR, NOT\n\
and RC4 cipher text, a CRC-32 checksum or an MD5 digest, and back. Its\n\
texts are bytes in the Korean code page CP949. The window is Zelvora;\n\
zelvora-cli runs the same commands on files and pipes.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZELVORA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELVORA_HOMEPAGE}")
# Depends is worked out from the libraries the executables link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's texts are Korean; without a Hangul font they are drawn as boxes. The toolkit's own
# texts (its file dialogs, the panes' standard menu items) follow the user's language with its
# translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-nanum, fonts-wine, qt6-translations-l10n")
# The executables go without their debug information (the build tree keeps it).
set(CPACK_STRIP_FILES ON)

include(CPack)
