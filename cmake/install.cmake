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

if(TARGET kalvor)
  install(TARGETS kalvor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/data/kalvor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/kalvor.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
  install(FILES ${kalvor_man_dir}/kalvor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
# The two programs of one span each: x86's SSE2 build only.
if(TARGET kalvor_avx)
  install(TARGETS kalvor_avx kalvor_sse2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/man/kalvor_avx.1 ${PROJECT_SOURCE_DIR}/man/kalvor_sse2.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
if(TARGET kalvor_render)
  install(TARGETS kalvor_render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${kalvor_man_dir}/kalvor_render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${KALVOR_SAMPLES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kalvor/samples)

# The icon: the torus sample in Gouraud shading with texture, square, transparent where nothing is drawn,
# rendered at build time by kalvor_render. A cross build takes a host build's renderer (KALVOR_HOST_RENDER).
set(KALVOR_HOST_RENDER "" CACHE FILEPATH "A kalvor_render that runs on the build machine, for a cross build's icons")
if(KALVOR_HOST_RENDER)
  set(icon_render ${KALVOR_HOST_RENDER})
elseif(TARGET kalvor_render AND NOT CMAKE_CROSSCOMPILING)
  set(icon_render $<TARGET_FILE:kalvor_render>)
endif()
set(KALVOR_ICON_SIZES 16 24 32 48 64 128 256)
if(DEFINED icon_render AND TARGET kalvor)
  set(icon_files)
  foreach(size ${KALVOR_ICON_SIZES})
    set(icon ${PROJECT_BINARY_DIR}/icons/${size}x${size}/kalvor.png)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/icons/${size}x${size}
      COMMAND ${icon_render} --model ${PROJECT_SOURCE_DIR}/samples/torus.3ds --mode 6 --frames 40
              --size ${size}x${size} --threads 1 --alpha --out ${icon}
      DEPENDS ${icon_render} ${PROJECT_SOURCE_DIR}/samples/torus.3ds
      COMMENT "Rendering the ${size}x${size} icon"
      VERBATIM)
    list(APPEND icon_files ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(kalvor_icons ALL DEPENDS ${icon_files})
  if(TARGET kalvor_render AND NOT KALVOR_HOST_RENDER)
    add_dependencies(kalvor_icons kalvor_render)
  endif()
endif()
