# The installed layout of the suite and its install rules: libraries in lib/korvane (each finding
# the others through an $ORIGIN run path), programs in bin, data and examples in share/korvane,
# the headers a host application needs in include/korvane, and the CMake package Korvane.

include(GNUInstallDirs)
set(KV_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/korvane)
set(KV_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/korvane)
set(KV_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/korvane)
set(KV_INSTALL_PACKAGEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Korvane)

# kv_install_relative(<out> <from> <to>): the path from one installed folder to another.
function(kv_install_relative out from to)
  file(RELATIVE_PATH relative /prefix/${from} /prefix/${to})
  set(${out} ${relative} PARENT_SCOPE)
endfunction()
kv_install_relative(KV_LIBRARIES_FROM_PROGRAMS ${CMAKE_INSTALL_BINDIR} ${KV_INSTALL_LIBDIR})
kv_install_relative(KV_DATA_FROM_LIBRARIES ${KV_INSTALL_LIBDIR} ${KV_INSTALL_DATADIR})

# kv_install_library(<shared library target> [EXPORT]): installs the library in lib/korvane;
# EXPORT puts it in the CMake package as Korvane::<target>.
function(kv_install_library target)
  cmake_parse_arguments(ARG "EXPORT" "" "" ${ARGN})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  if(ARG_EXPORT)
    target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${KV_INSTALL_INCLUDEDIR}>)
    install(TARGETS ${target} EXPORT KorvaneTargets LIBRARY DESTINATION ${KV_INSTALL_LIBDIR})
  else()
    install(TARGETS ${target} LIBRARY DESTINATION ${KV_INSTALL_LIBDIR})
  endif()
endfunction()

# kv_install_program(<executable target>): installs the program in bin.
function(kv_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${KV_LIBRARIES_FROM_PROGRAMS}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# kv_header_closure(<out> <headers...>): the headers given and every repository header they
# include, directly or not, relative to the repository root.
function(kv_header_closure out)
  set(found "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending header)
    if(header IN_LIST found)
      continue()
    endif()
    list(APPEND found ${header})
    file(STRINGS ${PROJECT_SOURCE_DIR}/${header} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" included "${line}")
      if(EXISTS ${PROJECT_SOURCE_DIR}/${included})
        list(APPEND pending ${included})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The headers of a host application: the platform layer's, with its container and control
# framework, and the interfaces and type information of the control libraries.
function(kv_install_headers)
  file(GLOB_RECURSE platform RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h)
  file(GLOB typelibs RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/kvactivexctrl/*/*TypeLib.h)
  kv_header_closure(headers ${platform} ${typelibs})
  foreach(header IN LISTS headers)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${header} DESTINATION ${KV_INSTALL_INCLUDEDIR}/${folder})
  endforeach()
endfunction()

# The CMake package: Korvane::<target> for each platform library (platform_<area> and the
# platform_<area>_<part> libraries of an area's subfolders), Korvane::platform for all of them,
# Korvane::controls for the control libraries' interfaces and type information.
function(kv_install_package platform_libraries)
  add_library(kv_platform INTERFACE)
  target_link_libraries(kv_platform INTERFACE ${platform_libraries})
  add_library(kv_controls INTERFACE)
  target_include_directories(kv_controls INTERFACE $<INSTALL_INTERFACE:${KV_INSTALL_INCLUDEDIR}>)
  target_link_libraries(kv_controls INTERFACE kv_platform)
  set_target_properties(kv_platform PROPERTIES EXPORT_NAME platform)
  set_target_properties(kv_controls PROPERTIES EXPORT_NAME controls)
  install(TARGETS kv_platform kv_controls EXPORT KorvaneTargets)
  install(EXPORT KorvaneTargets NAMESPACE Korvane:: DESTINATION ${KV_INSTALL_PACKAGEDIR})

  include(CMakePackageConfigHelpers)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KorvaneConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/KorvaneConfig.cmake INSTALL_DESTINATION ${KV_INSTALL_PACKAGEDIR}
                                PATH_VARS CMAKE_INSTALL_BINDIR KV_INSTALL_DATADIR)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/KorvaneConfigVersion.cmake COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/KorvaneConfig.cmake ${PROJECT_BINARY_DIR}/KorvaneConfigVersion.cmake
          DESTINATION ${KV_INSTALL_PACKAGEDIR})
endfunction()

# kv_folders_below(<out> <folder>): the build folders under <folder>, at any depth.
function(kv_folders_below out folder)
  get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  set(found "")
  foreach(child IN LISTS children)
    kv_folders_below(below ${child})
    list(APPEND found ${child} ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kv_install_suite(): the platform libraries, the CMake package, the headers, the examples and the
# documentation (the control libraries, the programs and the zone file install from their folders).
function(kv_install_suite)
  kv_folders_below(folders ${PROJECT_SOURCE_DIR}/platform)
  set(platform_libraries "")
  foreach(folder IN LISTS folders)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "SHARED_LIBRARY")
        kv_install_library(${target} EXPORT)
        list(APPEND platform_libraries ${target})
      endif()
    endforeach()
  endforeach()
  kv_install_package("${platform_libraries}")
  kv_install_headers()

  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${KV_INSTALL_DATADIR}/examples USE_SOURCE_PERMISSIONS)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvane)
endfunction()
