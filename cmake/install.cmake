# Installation: the shared library, one header tree under
# <prefix>/include/zqmmdb, a CMake package (find_package(zqmmdb) gives
# zqmmdb::zqmmdb) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZQ_INSTALL_HEADERS include/zqmmdb)
set(ZQ_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/zqmmdb)

install(TARGETS zqmmdb EXPORT zqmmdbTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Public headers: facades, messages and core (include/), the platform headers
# they and callers reach (platform/, less the database layer's own internals,
# which the library does not export and no public header includes) and the
# generated bindings and version header (<build>/include, less the binding
# tests' catalogue).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${ZQ_INSTALL_HEADERS} FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/ DESTINATION ${ZQ_INSTALL_HEADERS}
  FILES_MATCHING PATTERN "*.h"
  PATTERN "db/ZqDbBackend.h" EXCLUDE
  PATTERN "db/ZqDbConnection.h" EXCLUDE
  PATTERN "db/ZqDbFailure.h" EXCLUDE
  PATTERN "db/ZqFailureRule.h" EXCLUDE
  PATTERN "db/ZqDbFormat.h" EXCLUDE
  PATTERN "db/ZqDbInternal.h" EXCLUDE
  PATTERN "db/ZqDbTesting.h" EXCLUDE
  PATTERN "db/ZqKeptCopy.h" EXCLUDE
  PATTERN "db/ZqSchema.h" EXCLUDE
  PATTERN "db/ZqSchemaVersion.h" EXCLUDE
  PATTERN "db/ZqSqliteBackend.h" EXCLUDE
  PATTERN "db/ZqTableFunction.h" EXCLUDE
  PATTERN "db/routines" EXCLUDE
  PATTERN "xml/ZqXmlDocument.h" EXCLUDE)
install(DIRECTORY ${PROJECT_BINARY_DIR}/include/ DESTINATION ${ZQ_INSTALL_HEADERS}
  FILES_MATCHING PATTERN "*.h"
  PATTERN "BindingCatalog.h" EXCLUDE)

install(EXPORT zqmmdbTargets NAMESPACE zqmmdb:: DESTINATION ${ZQ_INSTALL_CMAKEDIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zqmmdbConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zqmmdbConfig.cmake INSTALL_DESTINATION ${ZQ_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zqmmdbConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zqmmdbConfig.cmake ${PROJECT_BINARY_DIR}/zqmmdbConfigVersion.cmake
  DESTINATION ${ZQ_INSTALL_CMAKEDIR})

# pkg-config: the prefix is found from the file's own place, so the tree
# works wherever it is installed (cmake --install --prefix ...).
file(RELATIVE_PATH ZQ_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zqmmdb.pc.in ${PROJECT_BINARY_DIR}/zqmmdb.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zqmmdb.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
