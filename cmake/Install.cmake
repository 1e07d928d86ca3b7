# What `cmake --install` puts under the prefix: the static libraries, their
# headers, the rtfreport tool, a CMake package (find_package(rtfreport) gives
# rtfreport::<name> targets) and a pkg-config file (rtfreport.pc).
#
# Driven by what the top CMakeLists.txt sets before including this file:
#   RTFREPORT_INSTALL_LIBRARIES   library targets, lowest layer first: each
#                                 after every listed library it links
#                                 (INTERFACE libraries that only group
#                                 others may be listed too)
#   RTFREPORT_INSTALL_HEADER_DIRS source folders whose .h files are public
#   RTFREPORT_VERSION_HEADER      the generated <rtfreport/version.h>
# A library's name in the package is its EXPORT_NAME, by default its target
# name without the leading "rtf" (rtfengine -> rtfreport::engine).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# A function, so that none of its variables reaches the including file.
function(rtfreport_install)
  set(cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/rtfreport)
  # Our headers include each other as <rtfreport/engine/report/vudoro.h>:
  # the include root is the prefix's include folder, and the folder of our
  # own keeps names such as platform/ apart from other packages.
  set(includedir ${CMAKE_INSTALL_INCLUDEDIR})
  set(headerdir ${CMAKE_INSTALL_INCLUDEDIR}/rtfreport)

  set(pc_libs "")
  set(listed "")
  foreach(lib IN LISTS RTFREPORT_INSTALL_LIBRARIES)
    get_target_property(type ${lib} TYPE)
    # A static library must come before the libraries it needs on a link
    # line; the .pc file gives this list reversed, so the list must hold.
    get_target_property(links ${lib} LINK_LIBRARIES)
    get_target_property(interface_links ${lib} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS links interface_links)
      if(dep IN_LIST RTFREPORT_INSTALL_LIBRARIES AND NOT dep IN_LIST listed)
        message(FATAL_ERROR "RTFREPORT_INSTALL_LIBRARIES: ${lib} links ${dep}, so ${dep} "
                            "must come before ${lib} in the list")
      endif()
    endforeach()
    list(APPEND listed ${lib})

    get_target_property(export_name ${lib} EXPORT_NAME)
    if(NOT export_name)
      string(REGEX REPLACE "^rtf" "" export_name ${lib})
      set_target_properties(${lib} PROPERTIES EXPORT_NAME ${export_name})
    endif()
    # What a program built against the installed package needs, whichever
    # of the libraries it links.
    target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${includedir}>)
    if(type STREQUAL "INTERFACE_LIBRARY")
      # Only a name for the libraries it links: nothing of its own to link.
      target_compile_features(${lib} INTERFACE cxx_std_20)
      continue()
    endif()
    target_compile_features(${lib} PUBLIC cxx_std_20)

    get_target_property(output_name ${lib} OUTPUT_NAME)
    if(NOT output_name)
      set(output_name ${lib})
    endif()
    string(PREPEND pc_libs " -l${output_name}")
  endforeach()

  install(TARGETS ${RTFREPORT_INSTALL_LIBRARIES} EXPORT rtfreportTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  foreach(dir IN LISTS RTFREPORT_INSTALL_HEADER_DIRS)
    if(dir STREQUAL "rtfreport")
      # The front door's own folder is the package's folder.
      install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/ DESTINATION ${headerdir}
        FILES_MATCHING PATTERN "*.h")
    else()
      install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} DESTINATION ${headerdir}
        FILES_MATCHING PATTERN "*.h")
    endif()
  endforeach()
  install(FILES ${RTFREPORT_VERSION_HEADER} DESTINATION ${headerdir})
  install(TARGETS rtfreport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/rtfreport.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # --- CMake package ---
  install(EXPORT rtfreportTargets NAMESPACE rtfreport:: DESTINATION ${cmakedir})
  # The static libraries link only with the ICU major they were built against.
  string(REGEX MATCH "^[0-9]+" ICU_MAJOR "${ICU_VERSION}")
  math(EXPR ICU_NEXT_MAJOR "${ICU_MAJOR} + 1")
  configure_package_config_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/rtfreportConfig.cmake.in
    ${PROJECT_BINARY_DIR}/rtfreportConfig.cmake
    INSTALL_DESTINATION ${cmakedir})
  # Before 1.0 a minor version may change the interface.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/rtfreportConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/rtfreportConfig.cmake
    ${PROJECT_BINARY_DIR}/rtfreportConfigVersion.cmake
    DESTINATION ${cmakedir})

  # --- pkg-config ---
  # The prefix is taken relative to the .pc file's own folder, so that the
  # file stays right for `cmake --install --prefix DIR` and DESTDIR staging,
  # which choose the prefix after configuration.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    set(pc_prefix "${CMAKE_INSTALL_PREFIX}")
  else()
    file(RELATIVE_PATH up "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" up "${up}")
    set(pc_prefix "\${pcfiledir}/${up}")
  endif()
  foreach(dir libdir includedir)
    string(TOUPPER ${dir} DIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${DIR}}")
      set(pc_${dir} "${CMAKE_INSTALL_${DIR}}")
    else()
      set(pc_${dir} "\${prefix}/${CMAKE_INSTALL_${DIR}}")
    endif()
  endforeach()
  set(pc_requires "icu-uc icu-i18n libjpeg libpng libgif sqlite3 libpq libmdb")
  if(RTFREPORT_JSON)
    string(APPEND pc_requires " simdjson")
  endif()
  # Threads need no flag where the C library holds them (glibc 2.34 on).
  string(STRIP "-L\${libdir}${pc_libs} ${CMAKE_THREAD_LIBS_INIT}" pc_libs)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/rtfreport.pc.in ${PROJECT_BINARY_DIR}/rtfreport.pc
    @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/rtfreport.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

rtfreport_install()
