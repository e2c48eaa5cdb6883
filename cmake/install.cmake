# What `cmake --install` puts under the prefix (DESTDIR honoured), and nothing outside it:
#   bin/                             kalvor, kalvor_avx, kalvor_sse2 (with the desktop viewers), kalvor_render
#   share/applications/             kalvor.desktop
#   share/icons/hicolor/NxN/apps/   kalvor.png at several sizes, rendered at build time
#   share/mime/packages/            kalvor.xml, the model types the shared MIME database lacks
#   share/man/man1/                 kalvor.1 (kalvor_avx.1 and kalvor_sse2.1 point to it), kalvor_render.1
#   share/doc/kalvor/               README.md and LICENSE
#   share/kalvor/samples/           the sample models; the viewers find them from their own executable
include(GNUInstallDirs)

set(KALVOR_VERSION ${PROJECT_VERSION})
set(kalvor_man_dir ${PROJECT_BINARY_DIR}/man)
foreach(page kalvor.1 kalvor_render.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page} ${kalvor_man_dir}/${page} @ONLY)
endforeach()

if(TARGET kalvor_avx)
  install(TARGETS kalvor kalvor_avx kalvor_sse2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/kalvor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/kalvor.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES ${kalvor_man_dir}/kalvor.1 ${PROJECT_SOURCE_DIR}/man/kalvor_avx.1
          ${PROJECT_SOURCE_DIR}/man/kalvor_sse2.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET kalvor_render)
  install(TARGETS kalvor_render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${kalvor_man_dir}/kalvor_render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${KALVOR_SAMPLES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kalvor/samples)
