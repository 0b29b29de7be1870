# Run by cpack before it packs the staged files: lintian's overrides, which only the
# Debian package carries. (file(INSTALL) would put them under DESTDIR, which cpack set.)
set(folder "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/share/lintian/overrides")
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${CPACK_TORV_LINTIAN_OVERRIDES}" "${folder}/torvtool")
