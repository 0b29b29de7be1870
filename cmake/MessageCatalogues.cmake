# torv_add_catalogues(<domain> <language>.po...)
# Compiles each gettext catalogue of <domain> with msgfmt (format strings checked) into
# share/locale/<language>/LC_MESSAGES/<domain>.mo of the build tree, where the programs
# in bin/ find it as installed ones find theirs, and installs it. The target
# <domain>-catalogues builds them all.
find_program(TORV_MSGFMT msgfmt REQUIRED)

function(torv_add_catalogues domain)
  set(catalogues)
  foreach(po ${ARGN})
    get_filename_component(language ${po} NAME_WE)
    set(folder ${CMAKE_BINARY_DIR}/share/locale/${language}/LC_MESSAGES)
    add_custom_command(OUTPUT ${folder}/${domain}.mo
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${TORV_MSGFMT} --check -o ${folder}/${domain}.mo ${CMAKE_CURRENT_SOURCE_DIR}/${po}
      DEPENDS ${po}
      COMMENT "Compiling the ${language} catalogue of ${domain}")
    install(FILES ${folder}/${domain}.mo
            DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
    list(APPEND catalogues ${folder}/${domain}.mo)
  endforeach()
  add_custom_target(${domain}-catalogues ALL DEPENDS ${catalogues})
endfunction()
